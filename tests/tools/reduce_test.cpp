// The tools' reduction to 16 colours (tools/reduce).
#include "reduce/reduce.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fileio/png_codec.h"
#include "platform/display.h"

namespace {

using platform::DacColour;

// Checks reduceToSixteen, which turns a picture of floating-point colours into 16 DAC entries and
// one entry number for each pixel, with some entries held at given colours beforehand. A graded
// picture makes it choose entries, a picture of five exact colours must come through unchanged,
// and with all 16 held only the fitting and dithering are left to test. The helpers convert both
// ways: shownBy() brings DAC colours to the scale of the input, while toLinear() and lightness()
// measure the result with formulas of their own.
constexpr int kWidth = 64;
constexpr int kHeight = 48;

bool same(DacColour x, DacColour y) { return x.red == y.red && x.green == y.green && x.blue == y.blue; }

// Gives a colour as a string, which can be put in a set, compared and printed in a failure
// message.
std::string text(DacColour c) {
  return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
}

// A colour the DAC shows exactly.
reduce::Colour shownBy(DacColour c) {
  return {platform::dacTo8Bit(c.red) / 255.0, platform::dacTo8Bit(c.green) / 255.0,
          platform::dacTo8Bit(c.blue) / 255.0};
}

// A dusk-like picture of many colours: a sky graded across, darker down.
std::vector<reduce::Colour> gradedPicture() {
  std::vector<reduce::Colour> colours;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      // Dividing by the size less one makes both factors reach 0 and 1 exactly: the top right
      // pixel is (1, 0.5, 0.3) and the whole bottom row is black.
      const double across = x / (kWidth - 1.0), down = 1 - y / (kHeight - 1.0);
      colours.push_back({down * (0.3 + 0.7 * across), down * 0.5 * across, down * (0.6 - 0.3 * across)});
    }
  return colours;
}

// The sRGB curve undone: a stored 0.5 is about 0.214 of full light.
double toLinear(double s) { return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4); }

// Oklab lightness, by which the chosen entries are ordered.
double lightness(DacColour c) {
  const double r = toLinear(platform::dacTo8Bit(c.red) / 255.0);
  const double g = toLinear(platform::dacTo8Bit(c.green) / 255.0);
  const double b = toLinear(platform::dacTo8Bit(c.blue) / 255.0);
  // Mixes linear light into three cone responses, takes their cube roots and weighs these into one
  // lightness. The weights of each step add up to 1, so black gives 0 and white gives 1.
  const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
  const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
  const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
  return 0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s;
}

// A name for the case and the entries fixed beforehand, as pairs of entry number and colour.
// Entries not listed are left for the reduction to choose.
struct HeldCase {
  const char* what;
  std::vector<std::pair<int, DacColour>> held;
};

class HeldEntries : public ::testing::TestWithParam<HeldCase> {};

TEST_P(HeldEntries, KeepTheirPlacesAndTheOthersAreChosenDarkToLightOnce) {
  reduce::Settings settings;
  for (const auto& [entry, colour] : GetParam().held) settings.held[static_cast<size_t>(entry)] = colour;
  const reduce::Reduction out = reduce::reduceToSixteen(gradedPicture(), kWidth, kHeight, settings);

  std::set<std::string> colours;
  // Held entries are passed over in the check of the order, as they may have any lightness. With
  // entry 7 held, entry 8 is compared with entry 6.
  std::optional<DacColour> previousChosen;
  for (size_t k = 0; k < 16; ++k) {
    ASSERT_TRUE(out.inUse[k]) << "entry " << k << ": a picture of many colours uses all 16";
    // The set takes in held and chosen entries alike, so a chosen colour may not repeat a held one
    // either.
    EXPECT_TRUE(colours.insert(text(out.palette[k])).second) << "entry " << k << " repeats " << text(out.palette[k]);
    if (settings.held[k]) {
      EXPECT_TRUE(same(out.palette[k], *settings.held[k])) << "entry " << k;
      continue;
    }
    if (previousChosen) {
      EXPECT_LE(lightness(*previousChosen), lightness(out.palette[k])) << "entry " << k;
    }
    previousChosen = out.palette[k];
  }
  // Stops at a wrong size, as an empty list of pixels would leave no last element for rbegin()
  // below.
  ASSERT_EQ(out.pixels.size(), static_cast<size_t>(kWidth * kHeight));
  std::set<uint8_t> taken(out.pixels.begin(), out.pixels.end());
  EXPECT_LE(*taken.rbegin(), 15);
  EXPECT_GE(taken.size(), 14u) << "nearly every entry shows in a graded picture";

  // The same input must give the same entries and pixels on a second run.
  const reduce::Reduction again = reduce::reduceToSixteen(gradedPicture(), kWidth, kHeight, settings);
  EXPECT_EQ(again.pixels, out.pixels);
  for (size_t k = 0; k < 16; ++k) EXPECT_TRUE(same(again.palette[k], out.palette[k])) << "entry " << k;
}

INSTANTIATE_TEST_SUITE_P(Reduce, HeldEntries,
                         ::testing::Values(HeldCase{"none", {}}, HeldCase{"black first", {{0, {0, 0, 0}}}},
                                           HeldCase{"black first, moonlight last",
                                                    {{0, {0, 0, 0}}, {15, {61, 59, 52}}}},
                                           HeldCase{"one in the middle", {{7, {0, 63, 0}}}}),
                         [](const auto& info) {
                           // GoogleTest allows no spaces or commas in these names, so just letters
                           // and digits are kept: "black first, moonlight last" becomes
                           // blackfirstmoonlightlast. The names must still differ from one another
                           // after that.
                           std::string name;
                           for (const char* c = info.param.what; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

// A picture of a few colours the DAC shows keeps exactly those colours: no
// entry is lost to a held one, and no pixel is dithered.
TEST(Reduce, FewDacColoursAreKeptExactlyBesideTheHeldOnes) {
  const DacColour few[] = {{2, 2, 4}, {40, 10, 12}, {12, 30, 50}, {63, 63, 63}, {20, 20, 20}};
  std::vector<reduce::Colour> colours;
  // Runs of seven pixels that shift from row to row, so the colours meet both across and down.
  // Pixel 63 gives 9 + 0, colour 4, and pixel 64 gives 9 + 1, colour 0.
  for (int p = 0; p < kWidth * kHeight; ++p) colours.push_back(shownBy(few[(p / 7 + p / kWidth) % 5]));
  reduce::Settings settings;
  settings.held[0] = DacColour{0, 0, 0};
  const reduce::Reduction out = reduce::reduceToSixteen(colours, kWidth, kHeight, settings);

  // The held black comes first, then the five colours from dark to light. Entries 6 to 15 are not
  // in use and must read as black.
  const std::vector<std::string> expected = {"0,0,0", "2,2,4", "20,20,20", "40,10,12", "12,30,50", "63,63,63"};
  for (size_t k = 0; k < 16; ++k) {
    EXPECT_EQ(out.inUse[k], k < expected.size()) << "entry " << k;
    EXPECT_EQ(text(out.palette[k]), k < expected.size() ? expected[k] : "0,0,0") << "entry " << k;
  }
  for (size_t p = 0; p < colours.size(); ++p) {
    ASSERT_EQ(text(out.palette[out.pixels[p]]), text(few[(p / 7 + p / kWidth) % 5])) << "pixel " << p;
  }
}

// With every entry held the picture is only fitted: a colour that is an entry
// takes the first entry equal to it, any other the nearest.
TEST(Reduce, AllEntriesHeldFitsThePictureToThem) {
  reduce::Settings settings;
  // Without dithering no pixel's error reaches its neighbours, so the five pixels below are five
  // separate cases.
  settings.dither = false;
  for (size_t k = 0; k < 16; ++k) {
    const uint8_t v = static_cast<uint8_t>(k * 4);
    settings.held[k] = DacColour{v, v, v};
  }
  settings.held[12] = DacColour{0, 0, 0};  // a second black, never taken
  // 36 is 9 * 4 and 60 is 15 * 4, which are entries 9 and 15. 0.99 is lighter than the lightest
  // entry and takes 15 too, and 33 is nearer to 32 in entry 8 than to 36 in entry 9. Black could
  // match entry 0 or 12 and must take 0.
  const std::vector<reduce::Colour> colours = {shownBy({0, 0, 0}), shownBy({36, 36, 36}), shownBy({60, 60, 60}),
                                               {0.99, 0.99, 0.99}, shownBy({33, 33, 33})};
  const reduce::Reduction out = reduce::reduceToSixteen(colours, 5, 1, settings);
  EXPECT_EQ(out.pixels, (std::vector<uint8_t>{0, 9, 15, 15, 8}));
}

// Dithering keeps a flat colour's light: its average in linear light, what
// the eye sees of the dithered patch, stays close to the colour's own; with
// less of the error carried, less of it is kept.
TEST(Reduce, DitheringKeepsTheLightOfAFlatColour) {
  reduce::Settings settings;
  for (size_t k = 0; k < 16; ++k) {
    const uint8_t v = static_cast<uint8_t>(k * 4);
    settings.held[k] = DacColour{v, v, v};
  }
  // Half of 63 is 31.5, which falls between entry 7 at 28 and entry 8 at 32, so no single entry
  // gives this grey.
  const double grey = 0.5;
  const std::vector<reduce::Colour> flat(static_cast<size_t>(kWidth * kHeight), {grey, grey, grey});
  auto averageLight = [&](const reduce::Reduction& out) {
    double sum = 0;
    for (uint8_t p : out.pixels) {
      // Red alone is enough, because the three parts of every held entry are equal.
      sum += toLinear(platform::dacTo8Bit(out.palette[p].red) / 255.0);
    }
    return sum / static_cast<double>(out.pixels.size());
  };
  const double wanted = toLinear(grey);
  const reduce::Reduction full = reduce::reduceToSixteen(flat, kWidth, kHeight, settings);
  EXPECT_NEAR(averageLight(full), wanted, 0.002);
  EXPECT_GT(std::set<uint8_t>(full.pixels.begin(), full.pixels.end()).size(), 1u) << "the grey falls between entries";

  // With no error carried to the neighbours each pixel of the flat picture is fitted alike, so one
  // entry fills it.
  settings.carried = 0;
  const reduce::Reduction none = reduce::reduceToSixteen(flat, kWidth, kHeight, settings);
  EXPECT_EQ(std::set<uint8_t>(none.pixels.begin(), none.pixels.end()).size(), 1u) << "no error, no dither";
}

}  // namespace
