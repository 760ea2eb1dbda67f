// make-fonts: builds the program's bitmap fonts from GNU Unifont's hex file.
//
//   make-fonts [--unifont FILE] [--text-font FILE] [--english FILE] [--hangul FILE] [--report]
//
// --text-font writes the platform's 8 x 16 text font as a C++ include, the
// glyphs as Unifont draws them.
// --english writes ENGLISH.FNT: the same 256 glyphs, each one that inks its
// rightmost column (which the single-byte drawing drops) moved one pixel
// left when its leftmost column is empty.
// --hangul writes HANGUL.FNT: the 360 letter glyphs (8 initial sets of 20,
// 4 vowel sets of 22, 4 final sets of 28) recovered from Unifont's 11,172
// precomposed 16 x 16 syllables: voted from the syllables that use them,
// then refined by a local search against Unifont's own syllables, under
// rules that keep ㅜ and ㅠ before a final ㄴ readable.
// --report prints how close the composed syllables come to Unifont's: all
// of them, the 2,350 everyday ones of KS X 1001, and those that stay off.
// Output is deterministic: the same hex file gives the same bytes. The files
// are a set (fileio/whole_file.h commitTogether): all are opened beside
// their targets first (one that cannot be is said before the work), written
// in full and put in place together at the end, so a file that cannot be
// read or written (status 1, with the reason) replaces none of them. Two outputs naming one file are bad usage (status 2).
//
// The stages: unifont.h reads, vote.h votes, refine.h refines, report.h
// reports; glyphs.h holds the shapes they share.

#include <array>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/options.h"
#include "driver/driver.h"
#include "fileio/whole_file.h"
#include "refine.h"
#include "report.h"
#include "text/text.h"
#include "unifont.h"
#include "vote.h"

namespace {

using namespace fontmaker;

// The C++ include of the text font.
std::string textFontInclude(const std::array<Glyph8, 256>& glyphs) {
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
  return out.str();
}

void appendGlyph(std::string& bytes, const Glyph16& g) {
  for (uint16_t row : g) {
    bytes += static_cast<char>(row >> 8);
    bytes += static_cast<char>(row & 0xFF);
  }
}

std::string hangulFontBytes(const HangulFont& font) {
  std::string bytes;
  for (const auto& set : font.initials) for (const auto& g : set) appendGlyph(bytes, g);
  for (const auto& set : font.vowels) for (const auto& g : set) appendGlyph(bytes, g);
  for (const auto& set : font.finals) for (const auto& g : set) appendGlyph(bytes, g);
  return bytes;
}

void usage(std::ostream& out) {
  out << "Usage: make-fonts [--unifont FILE] [--text-font FILE] [--english FILE] [--hangul FILE]\n"
         "                  [--report]\n"
         "Builds the program's bitmap fonts from GNU Unifont's hex file.\n"
         "\n"
         "  --unifont FILE      the hex font to read (default " << kDefaultUnifont << ")\n"
         "  --text-font FILE    write the platform's 8 x 16 text font as a C++ include\n"
         "  --english FILE      write ENGLISH.FNT (256 glyphs of 8 x 16, code page 437 order)\n"
         "  --hangul FILE       write HANGUL.FNT (360 letter glyphs of 16 x 16) and say how\n"
         "                      many syllables compose exactly as Unifont draws them\n"
         "  --report            print how close the Hangul font comes to Unifont's syllables:\n"
         "                      exact and within 4 pixels, the everyday KS X 1001 ones apart\n"
         "  --version           print the version\n"
         "  --help              print this text\n"
         "\n"
         "Exit status: 0 the files were written, 1 a file cannot be read or written or the\n"
         "glyphs break a legibility rule, 2 bad usage.\n";
}

// The whole program; bad usage is thrown as cli::UsageError.
int start(int argc, char** argv) {
  std::string unifontPath = kDefaultUnifont, textFontPath, englishPath, hangulPath;
  bool report = false;
  cli::Arguments args(argc, argv);
  while (args.next()) {
    if (args.flag("--help", "-h")) {
      usage(std::cout);
      return 0;
    } else if (args.flag("--version")) {
      return cli::printVersion("make-fonts");
    } else if (args.flag("--report")) {
      report = true;
    } else if (auto v = args.value("--unifont")) {
      unifontPath = *v;
    } else if (auto v = args.value("--text-font")) {
      textFontPath = *v;
    } else if (auto v = args.value("--english")) {
      englishPath = *v;
    } else if (auto v = args.value("--hangul")) {
      hangulPath = *v;
    } else {
      args.unknown();
    }
  }
  if (textFontPath.empty() && englishPath.empty() && hangulPath.empty() && !report) {
    throw cli::UsageError("nothing to write");
  }
  const std::vector<std::string*> outputs = {&textFontPath, &englishPath, &hangulPath};
  for (size_t i = 0; i < outputs.size(); ++i) {
    for (size_t j = i + 1; j < outputs.size(); ++j) {
      if (!outputs[i]->empty() && !outputs[j]->empty() && fileio::samePlace(*outputs[i], *outputs[j])) {
        throw cli::UsageError("two outputs are one file: " + *outputs[j]);
      }
    }
  }
  // Each output opened first, so one that cannot be made is said at once,
  // before the work; they are written and put in place together at the end.
  std::array<fileio::OutputFile, 3> written;
  std::vector<fileio::OutputFile*> set;
  for (size_t i = 0; i < outputs.size(); ++i) {
    if (outputs[i]->empty()) continue;
    if (!written[i].open(*outputs[i])) {
      std::cerr << "make-fonts: " << written[i].error() << "\n";
      return 1;
    }
    set.push_back(&written[i]);
  }
  Unifont font;
  std::string error;
  std::array<Glyph8, 256> glyphs{};
  if (!readUnifont(unifontPath, font, error) || !cp437Glyphs(font, glyphs, error)) {
    std::cerr << "make-fonts: " << error << "\n";
    return 1;
  }
  std::ostringstream said;
  if (!textFontPath.empty()) written[0].write(textFontInclude(glyphs));
  if (!englishPath.empty()) {
    int moved = 0, cut = 0;
    std::string bytes;
    for (const auto& g : englishGlyphs(glyphs, moved, cut)) bytes.append(g.begin(), g.end());
    written[1].write(bytes);
    said << englishPath << ": " << moved + cut << " glyphs ink the rightmost column: " << moved
         << " moved one pixel left, " << cut << " full-width ones keep it\n";
  }
  if (!hangulPath.empty() || report) {
    text::createGlyphStores();
    text::fillCompositionTables(driver::kCompositionTableText);
    std::vector<Glyph16> source;
    std::vector<bool> everyday;
    if (!unifontSyllables(font, source, error) || !everydaySyllables(everyday, error)) {
      std::cerr << "make-fonts: " << error << "\n";
      return 1;
    }
    HangulFont hangul;
    if (!refineHangul(source, everyday, voteHangul(source, everyday), hangul)) {
      std::cerr << "make-fonts: the voted Hangul glyphs break a legibility rule (ㅜ or ㅠ before a final ㄴ)\n";
      return 1;
    }
    if (!hangulPath.empty()) written[2].write(hangulFontBytes(hangul));
    const Figures figures = measure(hangul, source, everyday);
    if (report) {
      printFigures(said, figures, everyday);
    } else {
      char buffer[200];
      std::snprintf(buffer, sizeof buffer, "%s: %d of %d syllables (%.1f%%) compose exactly as Unifont draws them\n",
                    hangulPath.c_str(), figures.exact, kSyllables, 100.0 * figures.exact / kSyllables);
      said << buffer;
    }
  }
  if (!fileio::commitTogether(set)) {
    std::cerr << "make-fonts: " << fileio::firstError(set) << "\n";
    return 1;
  }
  std::cout << said.str();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return cli::run("make-fonts", [&] { return start(argc, argv); });
}
