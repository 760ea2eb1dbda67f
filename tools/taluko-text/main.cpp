// taluko-text: draws a UTF-8 text in the demo's two bitmap fonts, Korean
// included, and writes it as an indexed PNG.
//
//   taluko-text [--fonts DIR] [--colour N] [--background N] [--scale N] --out FILE TEXT
//
// The text is drawn by the program's own text module on the emulated screen
// (a newline starts the next 16-pixel line), then the drawn area is cut out
// with the 16 standard colours as its palette. Hangul syllables become their
// Johab codes; characters the fonts cannot show are drawn as "?" with a
// warning. The same text and fonts give the same PNG, byte for byte.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "platform/cp437.h"
#include "platform/error.h"
#include "host/png.h"
#include "platform/screen.h"
#include "text/text.h"

namespace {

constexpr int kLineHeight = 16;
constexpr int kMaxScale = 8;

void usage(std::ostream& out) {
  out << "usage: taluko-text [--fonts DIR] [--colour N] [--background N] [--scale N] --out FILE TEXT\n"
         "Draws a UTF-8 text (Hangul syllables, ASCII and the code page 437 characters below\n"
         "80h) in the demo's fonts HANGUL.FNT and ENGLISH.FNT and writes an indexed PNG.\n"
         "  --fonts DIR       the folder holding the two font files (default " TALUKO_DATA_DIR ")\n"
         "  --colour N        ink attribute 0..15 (default 15)\n"
         "  --background N    box attribute 0..15 behind each line, or -1 for none (default -1)\n"
         "  --scale N         enlarge every pixel N times, 1.." << kMaxScale << " (default 1)\n"
         "  --out FILE        the PNG to write\n"
         "  --help            show this text\n"
         "A newline in TEXT starts a new line; at most 30 lines of 640 pixels.\n";
}

[[noreturn]] void fail(const std::string& message, int status = 2) {
  std::cerr << "taluko-text: " << message << "\n";
  std::exit(status);
}

int numberArgument(const std::string& name, const std::string& value, int low, int high) {
  size_t used = 0;
  int n = 0;
  try {
    n = std::stoi(value, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != value.size() || n < low || n > high) {
    fail(name + " wants a number " + std::to_string(low) + ".." + std::to_string(high) + ", not '" + value + "'");
  }
  return n;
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

}  // namespace

int main(int argc, char** argv) {
  std::string fontsDir = TALUKO_DATA_DIR, outPath, utf8;
  int colour = 15, background = -1, scale = 1;
  bool haveText = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      usage(std::cout);
      return 0;
    }
    const bool takesValue = arg == "--fonts" || arg == "--colour" || arg == "--background" || arg == "--scale" ||
                            arg == "--out";
    if (takesValue) {
      if (i + 1 >= argc) fail(arg + " needs a value (try 'taluko-text --help')");
      const std::string value = argv[++i];
      if (arg == "--fonts") fontsDir = value;
      if (arg == "--colour") colour = numberArgument(arg, value, 0, 15);
      if (arg == "--background") background = numberArgument(arg, value, -1, 15);
      if (arg == "--scale") scale = numberArgument(arg, value, 1, kMaxScale);
      if (arg == "--out") outPath = value;
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "--") {
      fail("unknown option '" + arg + "' (try 'taluko-text --help')");
    } else {
      if (arg == "--" && i + 1 < argc) utf8 = argv[++i];
      else utf8 = arg;
      if (haveText || i + 1 < argc) fail("give the text as one argument (try 'taluko-text --help')");
      haveText = true;
    }
  }
  if (outPath.empty()) fail("--out FILE is needed (try 'taluko-text --help')");
  if (!haveText) fail("no text given (try 'taluko-text --help')");
  for (const char* name : {"HANGUL.FNT", "ENGLISH.FNT"}) {
    if (!std::filesystem::exists(std::filesystem::path(fontsDir) / name)) fail("no " + std::string(name) + " in " + fontsDir, 1);
  }

  std::vector<std::string> lines;
  int replaced = 0, highBytes = 0;
  size_t widest = 0;
  text::createGlyphStores();
  text::fillCompositionTables(driver::kCompositionTableText);
  for (const std::string& line : splitLines(utf8)) {
    int missing = 0;
    lines.push_back(text::utf8ToJohab(line, missing));
    replaced += missing;
    size_t pos = 0;
    while (pos < line.size()) {
      const char32_t c = platform::nextUtf8(line, pos);
      if (c >= 0x80 && (c < 0xAC00 || c > 0xD7A3) && platform::unicodeToCp437(c)) ++highBytes;
    }
    widest = std::max(widest, lines.back().size());
  }
  const int width = static_cast<int>(8 * widest) + (background >= 0 ? 1 : 0);
  const int height = kLineHeight * static_cast<int>(lines.size());
  if (width > platform::kScreenWidth) fail("a line is wider than the screen's " + std::to_string(platform::kScreenWidth) + " pixels");
  if (height > platform::kScreenHeight) fail("more lines than the screen's " + std::to_string(platform::kScreenHeight / kLineHeight));
  if (width == 0) fail("the text is empty");
  if (highBytes > 0) {
    std::cerr << "taluko-text: " << highBytes
              << " character(s) of code page 437 above 7Fh start a two-byte syllable code in the demo's text\n";
  }
  if (replaced > 0) std::cerr << "taluko-text: " << replaced << " character(s) the fonts cannot show drawn as '?'\n";

  const std::filesystem::path out = std::filesystem::absolute(outPath);
  try {
    platform::setScreenMode(12);
    // The platform opens files by name in the working folder, as the demo does.
    const std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::current_path(fontsDir);
    text::loadHangulFont("HANGUL.FNT");
    text::loadEnglishFont("ENGLISH.FNT");
    std::filesystem::current_path(home);
    for (size_t n = 0; n < lines.size(); ++n) {
      int16_t x = 0;
      text::drawText(x, static_cast<int16_t>(kLineHeight * n), lines[n], static_cast<int16_t>(colour),
                     static_cast<int16_t>(background));
    }
  } catch (const std::exception& e) {
    fail(e.what(), 1);
  }

  const host::IndexedImage screen = host::snapshot();
  host::IndexedImage image;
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
  if (!host::writeIndexedPng(out.string(), image)) fail("cannot write " + out.string(), 1);
  return 0;
}
