// tools/taluko-text: which characters it draws, what it says about the rest,
// and the size of the image it writes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/runner.h"

namespace {

namespace fs = std::filesystem;

struct Drawn {
  int status = -1;
  std::string errors;
  int width = 0, height = 0;
  std::string png;
};

using testsupport::slurp;

int bigEndian(const std::string& bytes, size_t at) {
  int value = 0;
  for (size_t i = at; i < at + 4; ++i) value = value << 8 | static_cast<uint8_t>(bytes[i]);
  return value;
}

// Runs taluko-text on `text` and reads the size from the PNG's header.
Drawn draw(const std::string& text) {
  const fs::path folder = fs::temp_directory_path() / ("taluko-text-test-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path tool = testsupport::buildDir() / "taluko-text";
  const fs::path png = folder / "out.png", errors = folder / "errors";
  const std::string command = tool.string() + " --out " + png.string() + " -- '" + text + "' 2>" + errors.string();
  Drawn drawn;
  drawn.status = WEXITSTATUS(std::system(command.c_str()));
  drawn.errors = slurp(errors);
  drawn.png = slurp(png);
  if (drawn.png.size() >= 24) {
    drawn.width = bigEndian(drawn.png, 16);
    drawn.height = bigEndian(drawn.png, 20);
  }
  fs::remove_all(folder);
  return drawn;
}

TEST(TalukoText, DrawsHangulAsciiAndThePcSymbolsBelow80hSilently) {
  const Drawn drawn = draw("가나 3D ☺♥");
  EXPECT_EQ(drawn.status, 0);
  EXPECT_EQ(drawn.errors, "");
  EXPECT_EQ(drawn.width, 2 * 16 + 6 * 8);  // two syllables, six single-byte characters
  EXPECT_EQ(drawn.height, 16);
}

TEST(TalukoText, NamesEachCharacterItCannotDrawAndWhy) {
  const Drawn drawn = draw("café — 日本");
  EXPECT_EQ(drawn.status, 0);
  EXPECT_NE(drawn.errors.find("\"é\" (U+00E9)"), std::string::npos) << drawn.errors;
  EXPECT_NE(drawn.errors.find("first half of a Hangul syllable"), std::string::npos) << drawn.errors;
  EXPECT_NE(drawn.errors.find("\"—\" (U+2014), \"日\" (U+65E5), \"本\" (U+672C)"), std::string::npos) << drawn.errors;
  EXPECT_EQ(drawn.errors.find("syllable code"), std::string::npos) << "the old wording: " << drawn.errors;
  EXPECT_EQ(drawn.width, 8 * 9);  // each refused character is one "?"
}

TEST(TalukoText, APcCharacterAbove80hAtTheEndIsAQuestionMarkInFull) {
  // Once drawn as half a syllable, 16 pixels wide in the 8 the image kept.
  const Drawn drawn = draw("가é");
  EXPECT_EQ(drawn.width, 16 + 8);
  EXPECT_EQ(drawn.png, draw("가?").png);
}

// A font that is a loop of links, or a folder of fonts that cannot be
// searched: each font is named with the reason, and the run ends as a run
// with a missing glyph does (status 0), never by an abort.
TEST(TalukoText, AFontThatCannotBeReadIsNamedWithItsReason) {
  const fs::path folder = fs::temp_directory_path() / ("taluko-text-fonts-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "loop");
  fs::create_directories(folder / "shut");
  fs::permissions(folder, fs::perms::all);
  fs::copy_file(testsupport::sourceDir() / "data" / "ENGLISH.FNT", folder / "loop" / "ENGLISH.FNT");
  fs::create_symlink("HANGUL.FNT", folder / "loop" / "HANGUL.FNT");
  for (const char* name : {"HANGUL.FNT", "ENGLISH.FNT"}) {
    fs::copy_file(testsupport::sourceDir() / "data" / name, folder / "shut" / name);
  }
  fs::permissions(folder / "shut", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const struct {
    const char* fonts;
    std::string said;
  } cases[] = {
      {"loop", "warning: font file HANGUL.FNT cannot be read: Too many levels of symbolic links; its glyphs stay blank\n"},
      {"shut", "warning: font file HANGUL.FNT cannot be read: Permission denied; its glyphs stay blank\n"
               "warning: font file ENGLISH.FNT cannot be read: Permission denied; its glyphs stay blank\n"},
  };
  for (const auto& c : cases) {
    testsupport::RunOptions options;
    options.program = testsupport::buildDir() / "taluko-text";
    options.outputDir = folder;
    options.trace = false;
    if (::geteuid() == 0) options.runAs = 65534;  // root searches every folder
    const auto run = testsupport::runHeadless(folder, {"--data", c.fonts, "--out", "out.png", "hello"}, options);
    if (options.runAs && run.status == 126) GTEST_SKIP() << "running as root, and cannot become nobody";
    EXPECT_EQ(run.status, 0) << c.fonts << ": " << run.errors;
    EXPECT_EQ(run.errors, c.said) << c.fonts;
    fs::remove(folder / "out.png");
  }
  fs::permissions(folder / "shut", fs::perms::owner_all);
  fs::remove_all(folder);
}

}  // namespace
