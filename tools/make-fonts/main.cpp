// make-fonts: builds the program's bitmap fonts from GNU Unifont's hex file.
//
//   make-fonts [--unifont FILE] [--text-font FILE] [--english FILE] [--hangul FILE]
//
// --text-font writes the platform's 8 x 16 text font as a C++ include, the
// glyphs as Unifont draws them. Output is deterministic: the same hex file
// gives the same bytes.
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace {

constexpr const char* kDefaultUnifont = "/usr/share/unifont/unifont.hex";

using Glyph8 = std::array<uint8_t, 16>;    // one byte a row, bit 7 leftmost
using Glyph16 = std::array<uint16_t, 16>;  // one word a row, bit 15 leftmost

struct Unifont {
  std::map<char32_t, Glyph8> narrow;
  std::map<char32_t, Glyph16> wide;
};

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool parseHex(const std::string& text, uint32_t& value) {
  if (text.empty() || text.size() > 8) return false;
  value = 0;
  for (char c : text) {
    int d = hexDigit(c);
    if (d < 0) return false;
    value = value * 16 + static_cast<uint32_t>(d);
  }
  return true;
}

// Reads "CODE:BITMAP" lines; 32 hex digits are an 8 x 16 glyph, 64 a 16 x 16 one.
bool readUnifont(const std::string& path, Unifont& font, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  std::string line;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const auto colon = line.find(':');
    uint32_t code = 0;
    const std::string bits = colon == std::string::npos ? "" : line.substr(colon + 1);
    bool good = colon != std::string::npos && parseHex(line.substr(0, colon), code) &&
                (bits.size() == 32 || bits.size() == 64);
    for (size_t i = 0; good && i < bits.size(); ++i) good = hexDigit(bits[i]) >= 0;
    if (!good) {
      error = path + ":" + std::to_string(lineNumber) + ": not a Unifont hex line";
      return false;
    }
    if (bits.size() == 32) {
      Glyph8 g{};
      for (int r = 0; r < 16; ++r) g[r] = static_cast<uint8_t>(hexDigit(bits[2 * r]) * 16 + hexDigit(bits[2 * r + 1]));
      font.narrow[code] = g;
    } else {
      Glyph16 g{};
      for (int r = 0; r < 16; ++r) {
        uint16_t w = 0;
        for (int k = 0; k < 4; ++k) w = static_cast<uint16_t>(w * 16 + hexDigit(bits[4 * r + k]));
        g[r] = w;
      }
      font.wide[code] = g;
    }
  }
  return true;
}

// The 256 code page 437 glyphs as Unifont draws them; bytes 0 and 255 blank.
bool cp437Glyphs(const Unifont& font, std::array<Glyph8, 256>& glyphs, std::string& error) {
  for (int b = 0; b < 256; ++b) {
    glyphs[b] = Glyph8{};
    if (b == 0 || b == 255) continue;
    const char32_t c = platform::cp437ToUnicode(static_cast<uint8_t>(b));
    auto it = font.narrow.find(c);
    if (it == font.narrow.end()) {
      char buffer[64];
      std::snprintf(buffer, sizeof buffer, "no 8 x 16 glyph for U+%04X (byte %02Xh)", static_cast<unsigned>(c), b);
      error = buffer;
      return false;
    }
    glyphs[b] = it->second;
  }
  return true;
}

bool writeTextFont(const std::string& path, const std::array<Glyph8, 256>& glyphs) {
  std::ostringstream out;
  out << "// The platform's 8 x 16 text font in code page 437 order: 16 bytes a\n"
         "// glyph, one byte a row, bit 7 leftmost. Made by tools/make-fonts from\n"
         "// GNU Unifont (GPLv2+ with the font embedding exception); do not edit.\n"
         "#pragma once\n\n"
         "inline constexpr unsigned char kTextFont[256 * 16] = {\n";
  char buffer[8];
  for (int b = 0; b < 256; ++b) {
    out << "   ";
    for (int r = 0; r < 16; ++r) {
      std::snprintf(buffer, sizeof buffer, " 0x%02X,", glyphs[b][r]);
      out << buffer;
    }
    std::snprintf(buffer, sizeof buffer, "%02X", b);
    out << "  // " << buffer << "h\n";
  }
  out << "};\n";
  std::ofstream file(path, std::ios::binary);
  file << out.str();
  return static_cast<bool>(file.flush());
}

void usage(std::ostream& out) {
  out << "usage: make-fonts [--unifont FILE] [--text-font FILE] [--english FILE] [--hangul FILE]\n"
         "Builds the program's bitmap fonts from GNU Unifont's hex file.\n"
         "  --unifont FILE    the hex font to read (default " << kDefaultUnifont << ")\n"
         "  --text-font FILE  write the platform's 8 x 16 text font as a C++ include\n"
         "  --help            show this text\n";
}

}  // namespace

int main(int argc, char** argv) {
  std::string unifontPath = kDefaultUnifont, textFontPath;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string& target) {
      if (i + 1 >= argc) {
        std::cerr << "make-fonts: " << arg << " needs a file name\n";
        std::exit(2);
      }
      target = argv[++i];
    };
    if (arg == "--help" || arg == "-h") {
      usage(std::cout);
      return 0;
    } else if (arg == "--unifont") {
      value(unifontPath);
    } else if (arg == "--text-font") {
      value(textFontPath);
    } else {
      std::cerr << "make-fonts: unknown argument '" << arg << "' (try --help)\n";
      return 2;
    }
  }
  if (textFontPath.empty()) {
    std::cerr << "make-fonts: nothing to write (try --help)\n";
    return 2;
  }
  Unifont font;
  std::string error;
  std::array<Glyph8, 256> glyphs{};
  if (!readUnifont(unifontPath, font, error) || !cp437Glyphs(font, glyphs, error)) {
    std::cerr << "make-fonts: " << error << "\n";
    return 1;
  }
  if (!textFontPath.empty() && !writeTextFont(textFontPath, glyphs)) {
    std::cerr << "make-fonts: cannot write " << textFontPath << "\n";
    return 1;
  }
  return 0;
}
