// Painting the faces, the shade ramp and the bundled surfaces.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/runner.h"
#include "platform/display.h"
#include "surface_fixture.h"

namespace {

using viewertest::surfaceText;
using viewertest::ViewerFixture;

std::array<int, 16> attributeCounts() {
  std::array<int, 16> counts{};
  for (uint8_t a : platform::currentFrame().pixels) ++counts[a & 15];
  return counts;
}

// Paints one face of ring 10 (its rows 86..90) on a blank screen.
void paintOne(viewer::FaceRecord face) {
  face.ring = 10;
  viewer::faces()[1] = face;
  viewer::setFaceCount(1);
  platform::clearScreen();
  viewer::drawFaces();
}

std::string readText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ShadePalette, RampOnAttributes4To15) {
  testsupport::Machine machine;
  platform::setScreenMode(12);
  viewer::setShadePalette();
  const int ramp[12][3] = {{48, 35, 30}, {51, 38, 33}, {54, 41, 36}, {57, 44, 39}, {58, 47, 42}, {59, 50, 45},
                           {60, 53, 48}, {61, 55, 51}, {62, 58, 54}, {63, 61, 57}, {63, 62, 60}, {63, 63, 63}};
  for (int a = 4; a <= 15; ++a) {
    const platform::DacColour c = platform::dacEntry(a);
    EXPECT_EQ((std::array<int, 3>{c.red, c.green, c.blue}),
              (std::array<int, 3>{ramp[a - 4][0], ramp[a - 4][1], ramp[a - 4][2]}))
        << "attribute " << a;
  }
  const platform::DacColour cyan = platform::dacEntry(3);
  EXPECT_EQ((std::array<int, 3>{cyan.red, cyan.green, cyan.blue}), (std::array<int, 3>{0, 42, 42}));
}

TEST(DrawFaces, NoFacesLeavesTheBackground) {
  ViewerFixture fixture;
  viewer::setFaceCount(0);
  platform::clearScreen();
  viewer::drawFaces();
  EXPECT_EQ(attributeCounts()[3], 640 * 480);
}

TEST(DrawFaces, RectangleIsOutlinedAndFilledInItsShade) {
  ViewerFixture fixture;
  paintOne({-20, -4, 20, -4, -20, 0, 20, 0, 0, 0, 9});
  // Columns 170..210, rows 86..90, all in shade 9; nothing of attribute 1.
  const auto counts = attributeCounts();
  EXPECT_EQ(counts[9], 41 * 5);
  EXPECT_EQ(counts[3], 640 * 480 - 41 * 5);
  EXPECT_EQ(platform::getPixel(170, 86), 9);
  EXPECT_EQ(platform::getPixel(210, 90), 9);
  EXPECT_EQ(platform::getPixel(211, 88), 3);
}

TEST(DrawFaces, ZeroWidthFaceLeavesAVerticalLine) {
  ViewerFixture fixture;
  paintOne({0, -4, 0, -4, 0, 0, 0, 0, 0, 0, 8});
  const auto counts = attributeCounts();
  EXPECT_EQ(counts[8], 5);
  EXPECT_EQ(counts[3], 640 * 480 - 5);
  for (int16_t y = 86; y <= 90; ++y) EXPECT_EQ(platform::getPixel(190, y), 8);
}

// An arrowhead whose corner average lies in its notch, outside the outline:
// the fill takes the whole screen around it.
TEST(DrawFaces, SeedOutsideItsOutlineFillsAroundIt) {
  ViewerFixture fixture;
  paintOne({0, -10, 40, -30, 40, 10, 10, -10, 0, 0, 11});  // P1 (190,80) P2 (230,60) P4 (200,80) P3 (230,100)
  EXPECT_EQ(platform::getPixel(0, 0), 11);
  EXPECT_EQ(platform::getPixel(639, 479), 11);
  EXPECT_EQ(platform::getPixel(212, 80), 11);  // the seed, in the notch
  EXPECT_EQ(platform::getPixel(195, 80), 3);   // inside the arrowhead: not filled
  EXPECT_EQ(attributeCounts()[1], 0);
}

TEST(DrawFaces, CornersOffScreenAreClipped) {
  ViewerFixture fixture;
  // Left corners at x = -110; the fill stops at the screen edge.
  paintOne({-300, -4, 20, -4, -300, 0, 20, 0, 0, 0, 10});
  EXPECT_EQ(platform::getPixel(0, 88), 10);
  EXPECT_EQ(platform::getPixel(210, 88), 10);
  EXPECT_EQ(platform::getPixel(211, 88), 3);
  EXPECT_EQ(attributeCounts()[10], 211 * 5);

  // Every corner off screen, and so the seed: nothing is painted.
  paintOne({-400, -4, -390, -4, -400, 0, -390, 0, 0, 0, 10});
  EXPECT_EQ(attributeCounts()[3], 640 * 480);
}

TEST(DrawFaces, SameFileAndEntryGiveTheSamePicture) {
  ViewerFixture fixture;
  const std::string text = surfaceText([](int ring, int sector) { return (ring * 5 + sector * 7) % 30; });
  std::vector<uint8_t> first;
  for (int view = 0; view < 2; ++view) {
    platform::clearScreen();
    fixture.build(text, 4);
    viewer::sortFaces(viewer::faceCount());
    viewer::drawFaces();
    if (view == 0) first = platform::currentFrame().pixels;
  }
  EXPECT_EQ(platform::currentFrame().pixels, first);
}

// The bundled surfaces fit the screen and keep the background at every
// angle: no face fills around itself.
TEST(BundledSurfaces, FitAndKeepTheBackgroundAtEveryAngle) {
  const std::filesystem::path data = testsupport::sourceDir() / "data";
  std::vector<std::filesystem::path> files{data / "3D.DAT"};
  for (const auto& entry : std::filesystem::directory_iterator(data / "surfaces")) files.push_back(entry.path());
  ASSERT_GE(files.size(), 3u);

  for (const auto& file : files) {
    const std::string text = readText(file);
    for (int16_t radius : platform::readNumbers(text, 1440)) {
      ASSERT_TRUE(radius >= 0 && radius < 48) << file << ": radius " << radius;
    }
    ViewerFixture fixture;
    for (int16_t viewSteps = 0; viewSteps <= 36; ++viewSteps) {
      platform::clearScreen();
      fixture.build(text, viewSteps);
      viewer::sortFaces(viewer::faceCount());
      viewer::drawFaces();
      const auto counts = attributeCounts();
      EXPECT_GT(counts[3], 640 * 480 / 2) << file << " viewSteps " << viewSteps;
      EXPECT_EQ(counts[1], 0) << file << " viewSteps " << viewSteps;
      EXPECT_EQ(platform::getPixel(0, 0), 3) << file << " viewSteps " << viewSteps;
      EXPECT_EQ(platform::getPixel(639, 479), 3) << file << " viewSteps " << viewSteps;
      EXPECT_EQ(platform::getPixel(190, 140), 3) << file << " viewSteps " << viewSteps;
    }
  }
}

}  // namespace
