// taluko-text: draws a UTF-8 text in the demo's two bitmap fonts, Korean
// included, and writes it as an indexed PNG.
//
//   taluko-text [--data DIR] [--colour N] [--background N] [--scale N] --out FILE TEXT
//
// The text is drawn by the program's own text module on the emulated screen
// (a newline starts the next 16-pixel line), then the drawn area is cut out
// with the 16 standard colours as its palette. Hangul syllables become their
// Johab codes. A character the demo cannot draw (one outside both fonts, or a
// PC character of 80h or above, which the demo's text reads as the first half
// of a syllable) is drawn as "?", and standard error names it and says why.
// The image is as wide as the widest line drawn. The same text and fonts give
// the same PNG, byte for byte. The PNG is written whole (fileio/whole_file.h): a
// failure (status 1, with its reason) or a kill leaves the old file.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <iostream>
#include <new>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/data_folder.h"
#include "cli/options.h"
#include "driver/driver.h"
#include "platform/cp437.h"
#include "platform/disk.h"
#include "platform/error.h"
#include "platform/files.h"
#include "fileio/png_codec.h"
#include "host/snapshot.h"
#include "platform/screen.h"
#include "text/text.h"

namespace {

constexpr int kLineHeight = 16;
constexpr int kMaxScale = 8;

void usage(std::ostream& out) {
  out << "Usage: taluko-text [--data DIR] [--colour N] [--background N] [--scale N] --out FILE TEXT\n"
         "Draws a UTF-8 text in the demo's fonts HANGUL.FNT and ENGLISH.FNT and writes an\n"
         "indexed PNG. The demo draws Hangul syllables and the PC's characters below 80h\n"
         "(ASCII and the code page 437 symbols such as \xE2\x98\xBA); it reads a byte of 80h or\n"
         "above as the first half of a syllable, so accented letters, box lines and other\n"
         "characters cannot be drawn: each is drawn as '?' and named on standard error.\n"
         "A newline in TEXT starts a new line; at most 30 lines of 640 pixels.\n"
         "\n"
         "  --data DIR          the folder holding the two font files (default: the current\n"
         "                      folder when it holds all of the demo's files, else the\n"
         "                      bundled data)\n"
         "  --colour N          ink attribute 0..15 (default 15)\n"
         "  --background N      box attribute 0..15 behind each line, or -1 for none\n"
         "                      (default -1)\n"
         "  --scale N           enlarge every pixel N times, 1.." << kMaxScale << " (default 1)\n"
         "  --out FILE          the PNG to write\n"
         "  --version           print the version\n"
         "  --help              print this text\n"
         "\n"
         "Exit status: 0 the PNG was written, 1 a font is missing or the PNG cannot be\n"
         "written, 2 bad usage, a text that is not UTF-8 or one that does not fit.\n";
}

[[noreturn]] void fail(const std::string& message, int status = 2) {
  std::cerr << "taluko-text: " << message << "\n";
  std::exit(status);
}

int numberArgument(const std::string& name, const std::string& value, int low, int high) {
  const std::optional<int> n = cli::wholeNumber(value);
  if (!n || *n < low || *n > high) {
    throw cli::UsageError(name + " wants a number " + std::to_string(low) + ".." + std::to_string(high) + ", not '" +
                          value + "'");
  }
  return *n;
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  return lines;
}

// Why a character cannot be drawn; the characters refused for each reason.
constexpr const char* kHighPcCharacter =
    "the demo reads a byte of 80h or above as the first half of a Hangul syllable, so of the PC's "
    "characters only those below 80h can be drawn";
constexpr const char* kNoGlyph =
    "the fonts hold only Hangul syllables and the PC's characters (code page 437) below 80h";
constexpr const char* kNoLetters = "the composition tables have no letters for these syllables";
using Refusals = std::map<std::string, std::vector<char32_t>>;

// The bytes the demo's text draws for one line of UTF-8; each character it
// cannot draw becomes "?" and is noted in `refused` under its reason.
std::string drawableBytes(const std::string& line, Refusals& refused) {
  std::string out;
  size_t pos = 0;
  while (pos < line.size()) {
    const size_t start = pos;
    const char32_t c = platform::nextUtf8(line, pos);
    const char* reason = nullptr;
    if (c >= 0xAC00 && c <= 0xD7A3) {
      int missing = 0;
      const std::string code = text::utf8ToJohab(line.substr(start, pos - start), missing);
      if (missing == 0) {
        out += code;
        continue;
      }
      reason = kNoLetters;
    } else if (const auto byte = platform::unicodeToCp437(c)) {
      if (*byte < 0x80) {
        out += static_cast<char>(*byte);
        continue;
      }
      reason = kHighPcCharacter;
    } else {
      reason = kNoGlyph;
    }
    std::vector<char32_t>& list = refused[reason];
    if (std::find(list.begin(), list.end(), c) == list.end()) list.push_back(c);
    out += '?';
  }
  return out;
}

// "é" (U+00E9), "—" (U+2014)
std::string describe(const std::vector<char32_t>& characters) {
  std::string out;
  for (char32_t c : characters) {
    if (!out.empty()) out += ", ";
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    out += '"';
    if (c >= 0x20 && c != 0xFFFD) platform::appendUtf8(out, c);
    out += "\" (";
    out += code;
    out += ')';
  }
  return out;
}

// The whole program; bad usage is thrown as cli::UsageError.
int start(int argc, char** argv) {
  std::optional<std::filesystem::path> data;
  std::string outPath, utf8;
  int colour = 15, background = -1, scale = 1;
  bool haveText = false;
  cli::Arguments args(argc, argv);
  while (args.next()) {
    if (args.flag("--help", "-h")) {
      usage(std::cout);
      return 0;
    } else if (args.flag("--version")) {
      return cli::printVersion("taluko-text");
    } else if (auto v = args.value("--data")) {
      data = *v;
    } else if (auto v = args.value("--colour")) {
      colour = numberArgument("--colour", *v, 0, 15);
    } else if (auto v = args.value("--background")) {
      background = numberArgument("--background", *v, -1, 15);
    } else if (auto v = args.value("--scale")) {
      scale = numberArgument("--scale", *v, 1, kMaxScale);
    } else if (auto v = args.value("--out")) {
      outPath = *v;
    } else if (auto text = args.operand()) {
      if (haveText) throw cli::UsageError("give the text as one argument");
      utf8 = *text;
      haveText = true;
    } else {
      args.unknown();
    }
  }
  if (outPath.empty()) throw cli::UsageError("--out FILE is needed");
  if (!haveText) throw cli::UsageError("no text given");
  if (const size_t at = platform::malformedUtf8At(utf8); at != std::string::npos) {
    throw cli::UsageError("the text is not UTF-8 at byte " + std::to_string(at));
  }
  const std::string fontsDir = cli::chooseDataFolder(data).string();
  if (std::error_code ec; !std::filesystem::is_directory(fontsDir, ec)) {
    fail("--data " + fontsDir + ": " + (std::filesystem::exists(fontsDir, ec) ? "not a folder" : "no such folder"), 1);
  }
  // The machine reads the fonts from the folder, as the demo does.
  platform::Disk disk;
  if (std::string error; !disk.open(fontsDir, error)) fail("--data " + fontsDir + ": " + error, 1);
  platform::useDisk(std::move(disk));
  for (const char* name : {"HANGUL.FNT", "ENGLISH.FNT"}) {
    if (platform::checkFile(name).trouble == platform::FileTrouble::kMissing) fail("no " + std::string(name) + " in " + fontsDir, 1);
  }

  std::vector<std::string> lines;
  Refusals refused;
  size_t longest = 0;
  text::createGlyphStores();
  text::fillCompositionTables(driver::kCompositionTableText);
  for (const std::string& line : splitLines(utf8)) {
    lines.push_back(drawableBytes(line, refused));
    longest = std::max(longest, lines.back().size());
  }
  // Every byte left is a single-byte glyph (8 pixels) or half a syllable
  // (16 pixels for two); the box behind a line reaches one column further.
  const int width = static_cast<int>(8 * longest) + (background >= 0 ? 1 : 0);
  const int height = kLineHeight * static_cast<int>(lines.size());
  if (width > platform::kScreenWidth) fail("a line is wider than the screen's " + std::to_string(platform::kScreenWidth) + " pixels");
  if (height > platform::kScreenHeight) fail("more lines than the screen's " + std::to_string(platform::kScreenHeight / kLineHeight));
  if (width == 0) fail("the text is empty");
  for (const auto& [reason, characters] : refused) {
    std::cerr << "taluko-text: cannot draw " << describe(characters) << ", drawn as '?': " << reason << "\n";
  }

  try {
    platform::setScreenMode(12);
    text::loadHangulFont("HANGUL.FNT");
    text::loadEnglishFont("ENGLISH.FNT");
    for (size_t n = 0; n < lines.size(); ++n) {
      int16_t x = 0;
      text::drawText(x, static_cast<int16_t>(kLineHeight * n), lines[n], static_cast<int16_t>(colour),
                     static_cast<int16_t>(background));
    }
  } catch (const std::bad_alloc&) {
    throw;  // said by cli::run
  } catch (const std::exception& e) {
    fail(e.what(), 1);
  }

  const fileio::IndexedImage screen = host::snapshot();
  fileio::IndexedImage image;
  image.width = width * scale;
  image.height = height * scale;
  image.palette = screen.palette;
  image.pixels.resize(static_cast<size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      image.pixels[static_cast<size_t>(y) * image.width + x] =
          screen.pixels[static_cast<size_t>(y / scale) * screen.width + x / scale];
    }
  }
  if (std::string error; !fileio::writeIndexedPng(outPath, image, error)) fail(error, 1);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return cli::run("taluko-text", [&] { return start(argc, argv); });
}
