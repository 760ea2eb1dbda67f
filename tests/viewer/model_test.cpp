// The surface model: reading 3D.DAT, sector positions, projection, shades.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/runner.h"
#include "surface_fixture.h"

namespace {

using viewertest::surfaceText;
using viewertest::ViewerFixture;

std::vector<int16_t> fieldsOf(const viewer::FaceRecord& f) {
  return {f.x1, f.y1, f.x2, f.y2, f.x3, f.y3, f.x4, f.y4, f.sector, f.ring, f.shade};
}

TEST(BuildFaces, WorkedExampleFace) {
  ViewerFixture fixture;
  fixture.build(surfaceText([](int ring, int sector) {
                  if (ring == 1 && sector == 1) return 10;
                  if (ring == 1 && sector == 2) return 12;
                  return 0;
                }),
                36);
  EXPECT_EQ(fieldsOf(viewer::faces()[1]), (std::vector<int16_t>{0, -4, 0, -4, -40, 0, -48, 0, -18, 1, 12}));
  EXPECT_EQ(viewer::faceCount(), 1440);
  EXPECT_EQ(viewer::upperProfile()[73], viewer::upperProfile()[1]);
  EXPECT_EQ(viewer::lowerProfile()[73], viewer::lowerProfile()[1]);
}

// Typed angles 5, -5, 10, 360 (and 365) and 1000 give these view steps.
TEST(BuildFaces, SectorPositions) {
  struct Case {
    int16_t viewSteps;
    int16_t sector;
    int16_t position;
  };
  const Case cases[] = {
      {0, 1, -54},   {0, 72, 17},   {-1, 1, -55},  {-1, 72, 16},  {1, 1, -53},   {1, 72, 18},
      {36, 1, -18},  {36, 37, 18},  {36, 38, -53}, {36, 72, -19}, {100, 1, -26}, {100, 72, 45},
  };
  ViewerFixture fixture;
  for (const Case& c : cases) {
    fixture.build(surfaceText([](int, int) { return 5; }), c.viewSteps);
    for (int ring = 1; ring <= 20; ++ring) {
      const viewer::FaceRecord& face = viewer::faces()[72 * (ring - 1) + c.sector];
      EXPECT_EQ(face.sector, c.position) << "viewSteps " << c.viewSteps << " sector " << c.sector;
      EXPECT_EQ(face.ring, ring);
    }
  }
}

TEST(BuildFaces, ProjectionAtTheSilhouettesAndBehind) {
  ViewerFixture fixture;
  // viewSteps 1: sector 72 sits at position 18 (90 and 95 degrees), sector 19
  // at -35, sector 37 at -17.
  fixture.build(surfaceText([](int, int) { return 10; }), 1);
  const viewer::FaceRecord& right = viewer::faces()[72 + 72];
  EXPECT_EQ(right.x1, 40);  // sin 90 degrees falls short of 1 by < 1e-15
  EXPECT_EQ(right.x3, 40);
  EXPECT_EQ(right.x4, 40);  // 95 degrees: 39.85
  // viewSteps 100: sector 63 at position 36 (180 degrees): sin is 5.4e-8.
  fixture.build(surfaceText([](int, int) { return 10; }), 100);
  EXPECT_EQ(viewer::faces()[72 + 63].sector, 36);
  EXPECT_EQ(viewer::faces()[72 + 63].x3, 0);
  EXPECT_EQ(viewer::faces()[72 + 63].x4, -3);  // 185 degrees: -3.49
}

// The second angle at position 18 is that of position 19 itself: reducing it
// to -53 first changes the rounding of a radius x scale of 18264.
TEST(BuildFaces, SecondAngleAtPosition18IsNotReduced) {
  ViewerFixture fixture;
  fixture.build(surfaceText([](int ring, int sector) { return ring == 1 && sector == 1 ? 4566 : 0; }), 1);
  const viewer::FaceRecord& face = viewer::faces()[72];
  EXPECT_EQ(face.sector, 18);
  EXPECT_EQ(face.x4, 18195);  // sin(95 deg) * 18264 = 18194.500011; from -265 deg: 18194.49984
}

TEST(BuildFaces, RadiusTimesScaleWraps) {
  ViewerFixture fixture;
  fixture.build(surfaceText([](int ring, int sector) { return ring == 1 && sector == 72 ? 10000 : 0; }), 1);
  EXPECT_EQ(viewer::faces()[72].x3, -25536);  // 40000 wraps
}

TEST(BuildFaces, TiltEntersTheYFields) {
  ViewerFixture fixture;
  viewer::ViewerSettings tilted;
  tilted.tilt = 18662;
  viewer::setSettings(tilted);
  fixture.build(surfaceText([](int, int) { return 0; }), 1);
  const viewer::FaceRecord& face = viewer::faces()[72];  // position 18
  EXPECT_EQ(face.y1, -4);     // cos 90 degrees is 2.7e-8
  EXPECT_EQ(face.y2, -1630);  // cos(95 deg) * 18662 - 4 = -1630.499945
  EXPECT_EQ(face.y4, -1626);
}

TEST(BuildFaces, FileErrors) {
  ViewerFixture fixture;
  std::string shortFile;
  for (int i = 0; i < 1439; ++i) shortFile += "1 ";
  EXPECT_EQ(testsupport::errorOf([&] { fixture.build(shortFile, 20); }), "Input past end of file");

  EXPECT_EQ(testsupport::errorOf([&] {
              fixture.build(surfaceText([](int ring, int sector) { return ring == 3 && sector == 7 ? 40000 : 1; }), 20);
            }),
            "Overflow");
}

// A radius of -8192 at -90 degrees is an x of 32768. The faces before the
// first that needs it stay built: sector 35's second corner is at sector 36's
// angle, so ring 3 ends after sector 34.
TEST(BuildFaces, AnOverflowingCornerStopsAtTheFirstFaceThatNeedsIt) {
  ViewerFixture fixture;
  EXPECT_EQ(testsupport::errorOf([&] {
              fixture.build(surfaceText([](int ring, int sector) { return ring == 3 && sector == 36 ? -8192 : 1; }), 1);
            }),
            "Overflow");
  EXPECT_EQ(viewer::faces()[72 + 36].sector, -18);
  EXPECT_EQ(viewer::faceCount(), 72 * 2 + 34);
}

TEST(BuildFaces, ItemsBeyondThe1440thAreNotRead) {
  ViewerFixture fixture;
  fixture.build(surfaceText([](int, int) { return 7; }) + "junk 99999\r\n", 20);
  EXPECT_EQ(viewer::faceCount(), 1440);
}

TEST(ShadeFace, Rules) {
  struct Case {
    int16_t p, upperHere, upperNext, lowerHere, shade;
  };
  const Case cases[] = {
      // All radii zero: only the position counts (light at -9).
      {-9, 0, 0, 0, 11},
      {-36, 0, 0, 0, 10},
      {0, 0, 0, 0, 9},
      {-40, 0, 0, 0, 9},
      {-45, 0, 0, 0, 8},
      {-8, 0, 0, 0, 11},   // d = 1
      {-1, 0, 0, 0, 10},   // d = 8
      {8, 0, 0, 0, 9},     // d = 17
      {9, 0, 0, 0, 10},    // d = 18
      {10, 0, 0, 0, 9},    // d = 19 - 36 = -17
      {-53, 0, 0, 0, 9},   // d = -44
      // Slope down the surface (p = 0, d = 9: -1 afterwards).
      {0, 0, 0, 3, 12},
      {0, 0, 0, 9, 12},
      {0, 0, 0, 2, 11},
      {0, 0, 0, 1, 10},
      {0, 1, 1, 0, 8},
      {0, 2, 2, 0, 7},
      {0, 9, 9, 0, 6},
      // Slope along the upper edge sets a level.
      {0, 1, 2, 2, 11},   // dv -1: 11, dh -1: 12
      {0, 0, 1, 3, 10},   // dv -3: 13, dh -1: 11
      {0, 0, 2, 2, 12},   // dv -2: 12, dh -2: 13
      {0, 0, 5, 0, 11},   // dv 0: 10, dh -5: 12
      {0, 1, 0, 0, 7},    // dv 1: 9, dh 1: 8
      {0, 2, 0, 0, 6},    // dv 2: 8, dh 2: 7
      {0, 5, 0, 9, 7},    // dv -4: 13, dh 5: 8
  };
  for (const Case& c : cases) {
    EXPECT_EQ(viewer::shadeFace(c.p, c.upperHere, c.upperNext, c.lowerHere), c.shade)
        << "p " << c.p << " radii " << c.upperHere << " " << c.upperNext << " " << c.lowerHere;
  }
}

}  // namespace

namespace {

// A file the user offers as a surface: refused exactly when a view of it
// fails (the machine's reader, up to its first 1Ah; a word reads as 0, what
// follows the numbers is never read), and said why.
TEST(SurfaceFault, RefusesExactlyWhatAViewCannotRead) {
  const std::string whole = surfaceText([](int ring, int sector) { return ring + sector; });
  // Numbers, then a word of 70 KiB, which the reader cuts in two items at 64 KiB.
  const auto withLongWord = [](int numbers) {
    std::string text;
    for (int i = 0; i < numbers; ++i) text += "7,";
    return text + std::string(70 * 1024, 'w');
  };
  const std::string fewer = "holds fewer than 1440 numbers (20 rings of 72)";
  const std::string outside = "holds a number outside -32768..32767";
  const struct {
    std::string bytes;
    std::string fault;
  } cases[] = {
      {whole, ""},
      {whole + "\x1a", ""},
      {whole + "\x1a" + "END OF FILE", ""},
      {whole + "END OF FILE\r\n", ""},
      {whole + "99999", ""},
      {"# A surface\n" + whole, ""},
      {"12, 34\n56 seven\n" + whole, ""},
      {whole.substr(0, 100) + std::string(1, '\0') + whole.substr(100), ""},
      {"1.5e3, -2.25, +7, .5, 3D2, " + whole, ""},
      {withLongWord(1438), ""},
      {withLongWord(1437), fewer},
      {whole.substr(0, whole.size() / 2) + "\x1a" + whole.substr(whole.size() / 2), fewer},
      {std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), fewer},
      {"12, 34\n56 seven\n", fewer},
      {"12, 34\n56\n", fewer},
      {"   \r\n\t", fewer},
      {whole.substr(0, whole.rfind(',')), fewer},
      {"40000," + whole, outside},
      {"1e999," + whole, outside},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(viewer::surfaceFault(c.bytes), c.fault) << c.bytes.substr(0, 40);
    ViewerFixture fixture;
    const std::string viewed = testsupport::errorOf([&] { fixture.build(c.bytes, 36); });
    EXPECT_EQ(viewed.empty(), c.fault.empty()) << viewed << ": " << c.bytes.substr(0, 40);
  }
  // Beyond what a host reads from the user, and nothing at all.
  EXPECT_EQ(viewer::surfaceFault(std::string(viewer::kLargestSurface + 1, '1')), "is larger than 1 MB (a surface is a few KB)");
  EXPECT_EQ(viewer::surfaceFault(""), "is empty");
}

TEST(SurfaceFault, TakesEveryBundledSurface) {
  std::vector<std::filesystem::path> files{testsupport::sourceDir() / "data/3D.DAT"};
  for (const auto& entry : std::filesystem::directory_iterator(testsupport::sourceDir() / "data/surfaces")) {
    files.push_back(entry.path());
  }
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(viewer::surfaceFault(bytes), "") << file;
  }
}

}  // namespace
