// The picture conversions of tools/taluko-sprite.
#include "convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "sprite/sprite.h"
#include "support/machine.h"

namespace {

using testsupport::errorOf;

// Sixteen DAC colours, as 8-bit values the DAC shows exactly.
fileio::Rgb shown(int red, int green, int blue) {
  return {platform::dacTo8Bit(static_cast<uint8_t>(red)), platform::dacTo8Bit(static_cast<uint8_t>(green)),
          platform::dacTo8Bit(static_cast<uint8_t>(blue))};
}

fileio::IndexedImage sixteenColourPicture(int width, int height) {
  fileio::IndexedImage image;
  image.width = width;
  image.height = height;
  // Red climbs from 3 to 63 in steps of 4, so the sixteen colours all differ and none is black,
  // which the tests of the reserved entry 0 rely on.
  for (int i = 0; i < 16; ++i) image.palette.push_back(shown(i * 4 + 3, 63 - i * 4, (i * 23) % 64));
  // The index changes every three pixels and moves on by 5 per row: (3, 0) holds 1 and (0, 1)
  // holds 5. Even 21 x 6 pixels then meet all sixteen entries.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.pixels.push_back(static_cast<uint8_t>((x / 3 + y * 5) % 16));
  return image;
}

spritetool::RgbPicture readPicture(const std::string& path) {
  spritetool::RgbPicture picture;
  std::string error;
  EXPECT_TRUE(fileio::readRgbPng(path, picture.width, picture.height, picture.rgb, error)) << error;
  return picture;
}

class ConvertTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = machine.useTempDir(); }
  testsupport::Machine machine;
  std::filesystem::path dir;
};

TEST_F(ConvertTest, SixteenColourPictureRoundTripsThroughTheSpriteFiles) {
  const fileio::IndexedImage original = sixteenColourPicture(37, 11);
  std::string error;
  ASSERT_TRUE(fileio::writeIndexedPng("IN.PNG", original, error)) << error;
  const spritetool::RgbPicture in = readPicture("IN.PNG");

  // The picture has sixteen colours and no black, so the last argument must free entry 0. With
  // black reserved there, only fifteen entries would remain and the picture would be reduced.
  const spritetool::SixteenColours image = spritetool::toSixteenColours(in, true, {}, true);
  EXPECT_FALSE(image.reduced);
  EXPECT_EQ(image.sourceColours, 16);
  spritetool::writeSpriteFiles(image, dir / "PIC.SPR", dir / "PIC.PAL");
  ASSERT_TRUE(fileio::writeIndexedPng("OUT.PNG", spritetool::readSpriteFiles(dir / "PIC.SPR", dir / "PIC.PAL"), error)) << error;

  const spritetool::RgbPicture out = readPicture("OUT.PNG");
  EXPECT_EQ(out.width, 37);
  EXPECT_EQ(out.height, 11);
  // Equal bytes can be expected only because each palette colour is one the DAC shows exactly;
  // 8-bit values in between would come back rounded.
  EXPECT_EQ(out.rgb, in.rgb);
}

TEST_F(ConvertTest, AFixedPaletteKeepsItsEntryOrder) {
  // Entries met in the order 15, 14, ..., so "first met" would reverse them.
  fileio::IndexedImage original = sixteenColourPicture(16, 2);
  // Rewrites the first row only; the second keeps its indices 5 to 10.
  for (int x = 0; x < 16; ++x) original.pixels[x] = static_cast<uint8_t>(15 - x);
  spritetool::Palette palette{};
  for (int i = 0; i < 16; ++i) {
    const fileio::Rgb c = original.palette[i];
    palette[i] = {spritetool::dacComponent(c.red), spritetool::dacComponent(c.green),
                  spritetool::dacComponent(c.blue)};
  }
  spritetool::RgbPicture in{16, 2, {}};
  for (uint8_t p : original.pixels) {
    const fileio::Rgb c = original.palette[p];
    in.rgb.insert(in.rgb.end(), {c.red, c.green, c.blue});
  }
  const spritetool::SixteenColours kept = spritetool::toSixteenColours(in, true, palette);
  EXPECT_FALSE(kept.reduced);
  // Entry 0 is not black here and pixel 15 uses it, so this also shows that a given palette
  // replaces the reserved black.
  EXPECT_EQ(kept.pixels, original.pixels);

  // A colour that is no entry: the picture is fitted to the given entries.
  in.rgb[0] = 1;
  in.rgb[1] = 2;
  in.rgb[2] = 250;
  // Dithering is off so that the error of the one changed pixel does not spread; the other pixels
  // must then keep their indices.
  const spritetool::SixteenColours fitted = spritetool::toSixteenColours(in, false, palette);
  EXPECT_TRUE(fitted.reduced);
  EXPECT_EQ(std::memcmp(fitted.palette.data(), palette.data(), sizeof palette), 0);
  EXPECT_EQ(std::vector<uint8_t>(fitted.pixels.begin() + 1, fitted.pixels.end()),
            std::vector<uint8_t>(original.pixels.begin() + 1, original.pixels.end()));
}

TEST_F(ConvertTest, SpriteFileIsWhatSaveBlockFileWrites) {
  const fileio::IndexedImage original = sixteenColourPicture(21, 6);
  spritetool::RgbPicture in{21, 6, {}};
  for (uint8_t p : original.pixels) {
    const fileio::Rgb c = original.palette[p];
    in.rgb.insert(in.rgb.end(), {c.red, c.green, c.blue});
  }
  // These sixteen colours hold no black, so they are reduced here. The comparison does not suffer,
  // because the screen is painted from image.pixels and not from the original.
  const spritetool::SixteenColours image = spritetool::toSixteenColours(in, true);
  spritetool::writeSpriteFiles(image, dir / "TOOL.SPR", dir / "TOOL.PAL");

  platform::setScreenMode(12);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 21; ++x)
      platform::setPixel(static_cast<int16_t>(x + 3), static_cast<int16_t>(y + 5), image.pixels[y * 21 + x]);
  // The last two numbers are distances to the far column and row: 20 for 21 columns, 5 for 6 rows.
  // The corner (3, 5) must match the offset painted above; as 3 is no multiple of eight, the
  // picture starts inside a screen byte.
  sprite::saveBlockFile(3, 5, 20, 5, "PROGRAM.SPR");
  EXPECT_EQ(machine.readFile("TOOL.SPR"), machine.readFile("PROGRAM.SPR"));
}

TEST_F(ConvertTest, PaletteFileHoldsFortyEightNumbersInOrderMetAfterTheBlackBackground) {
  // 8-bit components become 6-bit ones rounded: 255 -> 63, 170 -> 42, 2 -> 0, 3 -> 1.
  spritetool::RgbPicture in{3, 1, {255, 0, 0, 0, 0, 170, 2, 3, 255}};
  spritetool::writeSpriteFiles(spritetool::toSixteenColours(in, true), dir / "TWO.SPR", dir / "TWO.PAL");
  std::string expected = "0,0,0\r\n63,0,0\r\n0,0,42\r\n0,1,63\r\n";
  // Four entries are taken, so twelve lines of zeros complete the sixteen lines of three numbers.
  for (int i = 4; i < 16; ++i) expected += "0,0,0\r\n";
  EXPECT_EQ(machine.readFile("TWO.PAL"), expected);

  // A free background gives the first colour met entry 0, as the intro's background.
  spritetool::writeSpriteFiles(spritetool::toSixteenColours(in, true, {}, true), dir / "TWO.SPR", dir / "TWO.PAL");
  expected = "63,0,0\r\n0,0,42\r\n0,1,63\r\n";
  for (int i = 3; i < 16; ++i) expected += "0,0,0\r\n";
  EXPECT_EQ(machine.readFile("TWO.PAL"), expected);
}

TEST_F(ConvertTest, EntryZeroStaysBlackAndThePictureTakesTheOtherFifteen) {
  // Fifteen colours and black are kept exactly, black as entry 0.
  fileio::IndexedImage original = sixteenColourPicture(32, 4);
  original.palette[5] = shown(0, 0, 0);
  spritetool::RgbPicture in{32, 4, {}};
  for (uint8_t p : original.pixels) {
    const fileio::Rgb c = original.palette[p];
    in.rgb.insert(in.rgb.end(), {c.red, c.green, c.blue});
  }
  const spritetool::SixteenColours kept = spritetool::toSixteenColours(in, true);
  EXPECT_FALSE(kept.reduced);
  EXPECT_EQ(kept.usedEntries, 16);
  for (size_t p = 0; p < kept.pixels.size(); ++p) {
    // Tests both directions: a black pixel must be entry 0, and no other pixel may be.
    EXPECT_EQ(kept.pixels[p] == 0, original.pixels[p] == 5) << "pixel " << p;
  }

  // Sixteen colours without black are reduced to fifteen beside it.
  const spritetool::RgbPicture sixteen = [] {
    const fileio::IndexedImage picture = sixteenColourPicture(32, 4);
    spritetool::RgbPicture rgb{32, 4, {}};
    for (uint8_t p : picture.pixels) {
      const fileio::Rgb c = picture.palette[p];
      rgb.rgb.insert(rgb.rgb.end(), {c.red, c.green, c.blue});
    }
    return rgb;
  }();
  for (bool dither : {true, false}) {
    const spritetool::SixteenColours reduced = spritetool::toSixteenColours(sixteen, dither);
    EXPECT_TRUE(reduced.reduced);
    const platform::DacColour entry0 = reduced.palette[0];
    EXPECT_EQ(entry0.red + entry0.green + entry0.blue, 0) << "entry 0 is not black";
  }
}

// The sRGB curve, from a value of 0 to 255 to linear light of 0 to 1, straight near black and a
// power above it. The middle value 128 gives only about 0.216, so averages of raw values would
// mislead.
double toLinear(double v) {
  v /= 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// Dithering keeps the picture's light: its average in linear light, what the
// eye sees of a dithered patch, stays close to the original's.
TEST_F(ConvertTest, ManyColoursAreReducedToSixteenKeepingTheAverageLight) {
  spritetool::RgbPicture in{96, 64, {}};
  double sum[3] = {0, 0, 0};
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 96; ++x) {
      // Red and green run evenly along the two axes while blue wraps at 256, which gives far more
      // than sixteen colours and some abrupt steps.
      const uint8_t c[3] = {static_cast<uint8_t>(x * 255 / 95), static_cast<uint8_t>(y * 4),
                            static_cast<uint8_t>((x * y) % 256)};
      for (int k = 0; k < 3; ++k) sum[k] += toLinear(c[k]);
      in.rgb.insert(in.rgb.end(), c, c + 3);
    }
  const spritetool::SixteenColours image = spritetool::toSixteenColours(in, true);
  EXPECT_TRUE(image.reduced);
  EXPECT_GT(image.sourceColours, 16);
  EXPECT_LE(image.usedEntries, 16);
  EXPECT_GE(image.usedEntries, 12);

  double shownSum[3] = {0, 0, 0};
  for (uint8_t p : image.pixels) {
    // An index at or past usedEntries would add the colour of an unused entry to the sums, so the
    // test stops at once.
    ASSERT_LT(p, image.usedEntries);
    const platform::DacColour c = image.palette[p];
    shownSum[0] += toLinear(platform::dacTo8Bit(c.red));
    shownSum[1] += toLinear(platform::dacTo8Bit(c.green));
    shownSum[2] += toLinear(platform::dacTo8Bit(c.blue));
  }
  const double pixels = static_cast<double>(image.pixels.size());
  // The tolerance is a hundredth of the full light range, taken for each component alone, so a
  // colour cast fails even at the right brightness.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(shownSum[k] / pixels, sum[k] / pixels, 0.01) << "component " << k;

  const spritetool::SixteenColours again = spritetool::toSixteenColours(in, true);
  EXPECT_EQ(again.pixels, image.pixels);
  EXPECT_EQ(std::memcmp(again.palette.data(), image.palette.data(), sizeof image.palette), 0);
}

TEST_F(ConvertTest, SizesThatFitAMemoryImageFile) {
  struct Case {
    int width, height;
    bool fits;
  };
  // A row takes four planes of whole bytes, so 640 pixels need 320 bytes: 204 rows make 65280, and
  // 205 make 65600, past 64 KB. At 632 wide, 205 rows are 64780 and fit. 641 x 1 and 1 x 481 are
  // small but exceed the 640 x 480 screen.
  const Case cases[] = {{640, 204, true}, {640, 205, false}, {632, 205, true}, {641, 1, false},
                        {1, 480, true},   {1, 481, false},   {0, 5, false},    {420, 290, true}};
  for (const Case& c : cases) EXPECT_EQ(spritetool::fitsBlockFile(c.width, c.height), c.fits) << c.width << "x" << c.height;
}

TEST_F(ConvertTest, BadSpriteAndPaletteFilesAreReported) {
  std::string palette;
  // These 47 numbers are one short of a palette. The line added below decides each case: nothing,
  // 64 just above the DAC's range, or 63 at its top.
  for (int i = 0; i < 47; ++i) palette += "1\r\n";
  machine.writeFile("SHORT.PAL", palette);
  machine.writeFile("HIGH.PAL", palette + "64\r\n");
  machine.writeFile("GOOD.PAL", palette + "63\r\n");
  // The explicit lengths keep the zero bytes, which would end a plain literal. Low byte first, 81
  // 02 is 641 and 01 00 is 1, the size in the expected message.
  machine.writeFile("WIDE.SPR", std::string("\xFD\0\0\0\0\x0C\0\x81\x02\x01\0", 11) + std::string(8, '\0'));

  // WIDE.SPR is too wide in the first three calls, so the first two also show that a palette error
  // is reported ahead of the sprite's size.
  EXPECT_NE(errorOf([&] { spritetool::readSpriteFiles(dir / "WIDE.SPR", dir / "SHORT.PAL"); })
                .find("Input past end of file"),
            std::string::npos);
  EXPECT_NE(errorOf([&] { spritetool::readSpriteFiles(dir / "WIDE.SPR", dir / "HIGH.PAL"); }).find("64"),
            std::string::npos);
  EXPECT_NE(errorOf([&] { spritetool::readSpriteFiles(dir / "WIDE.SPR", dir / "GOOD.PAL"); }).find("641 x 1"),
            std::string::npos);
  EXPECT_NE(errorOf([&] { spritetool::readSpriteFiles(dir / "MISSING.SPR", dir / "GOOD.PAL"); }).find("MISSING"),
            std::string::npos);
}

}  // namespace

// The reserved black of entry 0 in what to-spr makes of a picture of many
// colours: dithering never specks a picture without black with it.
TEST(ToSixteenColours, EntryZeroOnlyInAPictureThatHoldsBlack) {
  // A gradient of 420 x 290: across the hue, down from bright to `darkest`.
  auto gradient = [](double darkest) {
    spritetool::RgbPicture picture;
    picture.width = 420;
    picture.height = 290;
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x) {
        // The factor down falls from 1 in the top row to darkest in the last. With 0.35 the bottom
        // left pixel is (27, 0, 71), well away from black; with 0 the whole last row is black.
        const double across = x / 419.0, down = 1 - (1 - darkest) * y / 289.0;
        for (const double c : {down * (0.3 + 0.7 * across), down * 0.6 * across, down * (0.8 - 0.5 * across)}) {
          picture.rgb.push_back(static_cast<uint8_t>(std::lround(255 * c)));
        }
      }
    return picture;
  };
  struct Case {
    const char* what;
    double darkest;
    bool dither;
    bool blackUsed;
  };
  const Case cases[] = {
      {"no black, dithered", 0.35, true, false},
      {"no black, not dithered", 0.35, false, false},
      {"down to black, dithered", 0.0, true, true},
      {"down to black, not dithered", 0.0, false, true},
  };
  for (const Case& c : cases) {
    const spritetool::SixteenColours image = spritetool::toSixteenColours(gradient(c.darkest), c.dither);
    ASSERT_TRUE(image.reduced) << c.what;
    const auto blacks = std::count(image.pixels.begin(), image.pixels.end(), 0);
    EXPECT_EQ(blacks > 0, c.blackUsed) << c.what << ": " << blacks << " pixels of entry 0";
    // Entry 0 must be black even when no pixel uses it.
    EXPECT_EQ(image.palette[0].red + image.palette[0].green + image.palette[0].blue, 0) << c.what;
  }
}
