// taluko-sprite's report counts what the picture's colours became: the
// entries they were kept in (entry 0 black apart from them) or how many
// they were reduced to.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fileio/png_codec.h"
#include "support/runner.h"

namespace {

namespace fs = std::filesystem;

// A picture of 10 x 4 pixels in the given colours, one after another.
void writePicture(const fs::path& path, const std::vector<fileio::Rgb>& colours) {
  fileio::IndexedImage image;
  image.width = 10;
  image.height = 4;
  image.palette = colours;
  // The picture has 40 pixels, so even a palette of 40 colours has each of them used once.
  for (int p = 0; p < image.width * image.height; ++p) image.pixels.push_back(static_cast<uint8_t>(p % colours.size()));
  std::string error;
  ASSERT_TRUE(fileio::writeIndexedPng(path.string(), image, error)) << error;
}

TEST(TalukoSprite, ReportsTheEntriesThePicturesColoursTake) {
  const fs::path dir = fs::temp_directory_path() / ("taluko-sprite-test-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fileio::Rgb black{0, 0, 0}, red{255, 0, 0}, green{0, 255, 0};
  std::vector<fileio::Rgb> forty;
  // 6 * 39 is 234, so both changing parts stay within a byte and the 40 colours all differ, more
  // than 16 entries can keep.
  for (int i = 0; i < 40; ++i) forty.push_back({static_cast<uint8_t>(6 * i), static_cast<uint8_t>(255 - 6 * i), 128});
  struct Case {
    std::vector<fileio::Rgb> colours;
    const char* options;
    const char* said;
  };
  // Unless --free-background is given, entry 0 is black: two other colours then take 1..2, and a
  // larger picture has 15 entries left to be reduced to. A black in the picture shares entry 0
  // instead of taking another.
  const Case cases[] = {
      {{red, green}, "", "2 colours kept exactly as entries 1..2, entry 0 black"},
      {{black, red, green}, "", "3 colours kept exactly as entries 0..2, entry 0 black"},
      {{red, green}, "--free-background", "2 colours kept exactly as entries 0..1"},
      {{black}, "", "1 colour kept exactly as entry 0"},
      {forty, "", "40 colours reduced to 15 with dithering, entry 0 black"},
      {forty, "--no-dither", "40 colours reduced to 15 without dithering, entry 0 black"},
      {forty, "--free-background", "40 colours reduced to 16 with dithering"},
  };
  for (const Case& c : cases) {
    writePicture(dir / "in.png", c.colours);
    // Changing to the folder first lets the report name plain in.png. Errors join standard output,
    // so a failing run shows its message in the checks below.
    const std::string command = "cd '" + dir.string() + "' && '" + (testsupport::buildDir() / "taluko-sprite").string() +
                                "' to-spr in.png O.SPR O.PAL " + c.options + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[512] = {};
    // Reads the first line, newline included; a run that prints nothing leaves an empty string.
    const std::string said = fgets(line, sizeof line, pipe) != nullptr ? line : "";
    // pclose waits for the shell and returns a wait status, from which the exit status has to be
    // taken.
    EXPECT_EQ(WEXITSTATUS(pclose(pipe)), 0) << said;
    EXPECT_EQ(said, std::string("in.png: 10 x 4 pixels, ") + c.said + "\n");
  }
  fs::remove_all(dir);
}

}  // namespace
