// The intro's bundled picture and palettes (data/DORAVIN.SPR, DORAVIN.PAL,
// QEL.PAL) and tools/make-picture, which makes them.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <unistd.h>

#include "palette/palette.h"
#include "platform/platform.h"
#include "sprite/sprite.h"
#include "support/machine.h"
#include "support/runner.h"

namespace {

namespace fs = std::filesystem;

// Runs make-picture and compares its three files byte for byte with those in the data folder, then
// checks the bundled files through the program's own sprite and palette code. The names in kFiles
// serve both halves: they are compared in the first test and copied to the fixture's machine for
// the others. The palette tests create the shared palette, load a file into it and read the
// entries back through entry(), so what entry() returns depends on the last load.
const char* const kFiles[] = {"DORAVIN.SPR", "DORAVIN.PAL", "QEL.PAL"};

fs::path dataFolder() { return testsupport::sourceDir() / "data"; }

fs::path tool() { return testsupport::buildDir() / "tools" / "make-picture" / "make-picture"; }

std::string bytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class BundledPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::copyData(machine.useTempDir(), {std::begin(kFiles), std::end(kFiles)});
  }

  // The colour of a palette entry as the store holds it after loading `file`.
  std::array<int, 3> entry(int k) const {
    palette::SharedPalette& p = palette::sharedPalette();
    return {p.currentRed[k], p.currentGreen[k], p.currentBlue[k]};
  }

  testsupport::Machine machine;
};

TEST(MakePicture, MakesTheBundledFilesAgainByteForByte) {
  // The process id in the name keeps test runs side by side out of one another's folder.
  const fs::path folder = fs::temp_directory_path() / ("make-picture-test-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  // The folder has to exist before the call, since the tool refuses a missing one. The test stops
  // here on a failure, before comparing files that were not written.
  ASSERT_EQ(std::system((tool().string() + " " + folder.string()).c_str()), 0);
  for (const char* name : kFiles) {
    EXPECT_EQ(bytesOf(folder / name), bytesOf(dataFolder() / name)) << name << " is not what make-picture writes";
  }
  fs::remove_all(folder);
}

TEST(MakePicture, RefusesAFolderThatDoesNotExist) {
  const std::string command = tool().string() + " /nonexistent/make-picture 2>/dev/null";
  EXPECT_NE(std::system(command.c_str()), 0);
}

TEST_F(BundledPicture, IsTheBlockSaveBlockFileWritesAndFillsTheScreenToItsCorner) {
  const std::string file = machine.readFile("DORAVIN.SPR");
  // Eleven bytes are seven before the size words at 7 and 9 and four for the words themselves, so
  // the reads below stay inside the string.
  ASSERT_GT(file.size(), 11u);
  // Low byte first. The casts stop a byte of 80h or more from turning negative: 420 is stored as
  // A4 01, read as 164 + 256.
  auto word = [&](size_t at) { return static_cast<uint8_t>(file[at]) | static_cast<uint8_t>(file[at + 1]) << 8; };
  EXPECT_EQ(static_cast<uint8_t>(file[0]), 0xFD);
  EXPECT_EQ(word(5), file.size() - 7);
  EXPECT_EQ(word(7), 420);
  EXPECT_EQ(word(9), 290);

  platform::setScreenMode(12);
  // 220 + 420 is 640 and 190 + 290 is 480, so the picture ends exactly at the screen's lower right
  // corner.
  sprite::showBlockFile(220, 190, "DORAVIN.SPR", 1);
  std::set<int> used;
  for (int y = 190; y < 480; ++y) {
    for (int x = 220; x < 640; ++x) used.insert(platform::getPixel(static_cast<int16_t>(x), static_cast<int16_t>(y)));
  }
  EXPECT_EQ(used.size(), 16u) << "every colour of the palette shows";
  // One pixel left of the picture and one above it: drawing must not spill over its edges.
  EXPECT_EQ(platform::getPixel(219, 300), 0);
  EXPECT_EQ(platform::getPixel(400, 189), 0);

  // Saving what was drawn gives the same file again.
  sprite::saveBlockFile(220, 190, 419, 289, "AGAIN.SPR");
  EXPECT_EQ(machine.readFile("AGAIN.SPR"), file);
}

TEST_F(BundledPicture, PalettesAreSixteenLinesOfDacUnits) {
  palette::createSharedPalette();
  for (const char* name : {"DORAVIN.PAL", "QEL.PAL"}) {
    const std::string text = machine.readFile(name);
    size_t lines = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
    EXPECT_EQ(lines, 16u) << name;
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << name;
    palette::loadPaletteFile(name);
    for (int k = 0; k < 16; ++k) {
      for (int v : entry(k)) {
        EXPECT_GE(v, 0) << name << " entry " << k;
        EXPECT_LE(v, 63) << name << " entry " << k;
      }
    }
  }
  palette::loadPaletteFile("DORAVIN.PAL");
  EXPECT_EQ(entry(0), (std::array<int, 3>{0, 0, 0})) << "the screen around the picture stays black";
}

// Relative luminance of a DAC colour, as for contrast ratios of text.
double luminance(const std::array<int, 3>& c) {
  // Undoes the sRGB curve after scaling 0..63 to 0..1; a middle value of 31 gives about 0.21 of
  // full light, not half.
  auto linear = [](int v) {
    const double s = v / 63.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c[0]) + 0.7152 * linear(c[1]) + 0.0722 * linear(c[2]);
}

TEST_F(BundledPicture, TitlePanelTextsReadWell) {
  palette::createSharedPalette();
  palette::loadPaletteFile("QEL.PAL");
  struct Pair {
    int ink, background;
    const char* what;
  };
  const Pair pairs[] = {
      {15, 1, "the project line on the left title bar"},
      {4, 15, "the title on the right title bar"},
      {0, 15, "the labels on the panel"},
      {15, 0, "the panel against the screen around it"},
  };
  for (const Pair& p : pairs) {
    const double a = luminance(entry(p.ink));
    const double b = luminance(entry(p.background));
    // The lighter colour goes on top, so the order of ink and background does not matter. The 0.05
    // keeps a black background from dividing by zero and limits the ratio to 1.05 / 0.05 = 21.
    const double ratio = (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
    EXPECT_GE(ratio, 7.0) << p.what;
  }
  EXPECT_LT(luminance(entry(0)), 0.01) << "the screen around the panel is near black";
}

}  // namespace
