// The picture in the window, drawn by SDL's software renderer into a surface
// of its own (no display needed): what it shows equals the frame converted
// whole, while only the rows that changed are converted again.
#include "host/window/picture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>
#include <array>
#include <string>
#include <string_view>

namespace {

using host::PictureSpot;
using host::PointerTip;

// Exactly twice 640 x 480, so a graphics frame at 2x fills the output with no black around it.
constexpr int kOutputWidth = 1280, kOutputHeight = 960;

// The arrow the window draws for the program's pointer: X outline, . fill.
constexpr std::array<std::string_view, 16> kArrow = {
    "X          ", "XX         ", "X.X        ", "X..X       ", "X...X      ", "X....X     ",
    "X.....X    ", "X......X   ", "X.......X  ", "X........X ", "X.....XXXXX", "X..X..X    ",
    "X.X X..X   ", "XX  X..X   ", "     X..X  ", "      XX   ",
};

// Makes a pattern of colour indices 0 to 15. Two frames whose shifts differ by less than 16 differ
// in every pixel: at x 14, y 6 the index is 4 with shift 0 and 9 with shift 5. A row copied from
// one to the other is therefore a changed row throughout.
platform::Frame stripes(int width, int height, int shift) {
  platform::Frame frame;
  frame.width = width;
  frame.height = height;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) frame.pixels.push_back(static_cast<uint8_t>((x / 7 + y / 3 + shift) % 16));
  return frame;
}

// A different offset changes the red of all 16 entries, so the whole palette counts as changed.
// Offsets up to 15 keep the largest red, 240 + offset, within a byte.
std::array<platform::Rgb, 16> colours(int offset) {
  std::array<platform::Rgb, 16> c{};
  for (int i = 0; i < 16; ++i) {
    c[static_cast<size_t>(i)] = {static_cast<uint8_t>(i * 16 + offset), static_cast<uint8_t>(255 - i * 16),
                                 static_cast<uint8_t>(i * 5)};
  }
  return c;
}

class PictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 32 bits a pixel with the top byte unused, which is why the comparisons below mask it off or
    // take single channels.
    surface = SDL_CreateRGBSurfaceWithFormat(0, kOutputWidth, kOutputHeight, 32, SDL_PIXELFORMAT_RGB888);
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    renderer = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(renderer, nullptr) << SDL_GetError();
  }
  void TearDown() override {
    // The reverse of the order in SetUp: first the picture, which draws through the renderer, then
    // the renderer, then the surface it draws into.
    picture.destroy();
    // GoogleTest runs TearDown even after a failed assertion in SetUp, so either pointer may still
    // be null here.
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    if (surface != nullptr) SDL_FreeSurface(surface);
  }

  void show(const platform::Frame& frame, const std::array<platform::Rgb, 16>& c,
            const std::optional<PointerTip>& pointer, const PictureSpot& spot) {
    picture.show(renderer, frame, c, pointer, spot);
    // SDL may hold drawing commands back until the present; the surface's pixels are read after
    // it.
    SDL_RenderPresent(renderer);
  }

  // Where the output differs from the frame scaled by whole multiples into
  // `spot`, black around it, the arrow's outline and fill where the pointer is.
  std::string differences(const platform::Frame& frame, const std::array<platform::Rgb, 16>& c,
                          const std::optional<PointerTip>& pointer, const PictureSpot& spot) {
    // The whole multiple by which each frame pixel is repeated. This check suits spots whose size
    // is the frame's times this number, not the sharp ones.
    const int n = spot.prescale;
    for (int y = 0; y < kOutputHeight; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) +
                                                          static_cast<ptrdiff_t>(y) * surface->pitch);
      for (int x = 0; x < kOutputWidth; ++x) {
        uint32_t expected = 0;
        const int fx = (x - spot.x) / n, fy = (y - spot.y) / n;
        // The comparisons with the spot's corner are needed beside the division, which rounds
        // towards zero: with the spot at y 80 and a multiple of 2, output row 79 gives -1 / 2 = 0
        // and would pass for frame row 0.
        if (x >= spot.x && y >= spot.y && fx < frame.width && fy < frame.height) {
          const platform::Rgb rgb = c[frame.pixels[static_cast<size_t>(fy) * frame.width + fx]];
          expected = static_cast<uint32_t>(rgb.red) << 16 | static_cast<uint32_t>(rgb.green) << 8 | rgb.blue;
          // The arrow's top left corner is the pointer's position, counted in frame pixels, so the
          // arrow is scaled along with the picture.
          const int ax = fx - (pointer ? pointer->x : 0), ay = fy - (pointer ? pointer->y : 0);
          // The order matters: the arrow's row is looked up after ay is known to be from 0 to 15,
          // and without a pointer nothing is looked up.
          if (pointer && ax >= 0 && ay >= 0 && ay < 16 && ax < static_cast<int>(kArrow[ay].size())) {
            // A blank in the arrow leaves the frame's own colour as the expected one.
            const char a = kArrow[static_cast<size_t>(ay)][static_cast<size_t>(ax)];
            if (a == 'X') expected = 0;
            if (a == '.') expected = 0xFFFFFF;
          }
        }
        if ((row[x] & 0xFFFFFF) != expected) {
          // Stops at the first wrong pixel, which is enough to find the place; an empty string
          // means that the whole output is as expected.
          return "first at " + std::to_string(x) + ", " + std::to_string(y);
        }
      }
    }
    return "";
  }

  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
  host::Picture picture;
};

TEST_F(PictureTest, ShowsTheFrameWholeAndConvertsOnlyTheRowsThatChanged) {
  const PictureSpot twice{0, 0, 1280, 960, 2, false};
  const platform::Frame first = stripes(640, 480, 0);
  show(first, colours(0), std::nullopt, twice);
  EXPECT_EQ(differences(first, colours(0), std::nullopt, twice), "");
  // Nothing was shown before, so all 480 rows are converted.
  EXPECT_EQ(picture.rowsConverted(), 480u);

  struct Step {
    const char* what;
    int changedFrom, changedTo;  // frame rows given another shift
    int colourOffset;
    std::optional<PointerTip> pointer;
    PictureSpot spot;
    // Frame rows converted by this step alone, not the running total.
    uint64_t rowsConverted;
  };
  const PictureSpot once{320, 240, 640, 480, 1, false};
  // Each step is counted against the one before. The arrow is 16 rows high, so showing it costs 16
  // rows and moving it from row 60 to row 200 costs 16 old and 16 new. When it goes, its 16 rows
  // are joined by rows 0 to 4, newly changed, and rows 100 to 109, changed back: 31. Another
  // palette or another spot costs all 480.
  const Step steps[] = {
      {"ten rows", 100, 110, 0, std::nullopt, twice, 10},
      {"the same frame", 100, 110, 0, std::nullopt, twice, 0},
      {"the pointer", 100, 110, 0, PointerTip{50, 60}, twice, 16},
      {"the pointer moved", 100, 110, 0, PointerTip{300, 200}, twice, 32},
      {"the pointer gone, rows too", 0, 5, 0, std::nullopt, twice, 16 + 5 + 10},
      {"another colour", 0, 5, 1, std::nullopt, twice, 480},
      {"in the middle at 1x", 0, 5, 1, std::nullopt, once, 480},
      {"back at 2x", 0, 5, 1, std::nullopt, twice, 480},
  };
  platform::Frame frame = first;
  for (const Step& step : steps) {
    // Starts again from the first frame, so rows changed by an earlier step return to what they
    // were unless this step changes them too.
    frame = first;
    const platform::Frame other = stripes(640, 480, 5);
    for (int y = step.changedFrom; y < step.changedTo; ++y) {
      std::copy_n(other.pixels.begin() + y * 640, 640, frame.pixels.begin() + y * 640);
    }
    // The count runs on over the picture's life, so the difference is taken around a single show.
    const uint64_t before = picture.rowsConverted();
    show(frame, colours(step.colourOffset), step.pointer, step.spot);
    EXPECT_EQ(differences(frame, colours(step.colourOffset), step.pointer, step.spot), "") << step.what;
    EXPECT_EQ(picture.rowsConverted() - before, step.rowsConverted) << step.what;
  }
}

TEST_F(PictureTest, TheTextModeIsScaledByItsOwnMultiple) {
  const platform::Frame text = stripes(640, 400, 3);
  // 400 rows at 2x make 800, which leaves 80 black rows above and 80 below in the output of 960.
  const PictureSpot twice{0, 80, 1280, 800, 2, false};
  show(text, colours(0), std::nullopt, twice);
  EXPECT_EQ(differences(text, colours(0), std::nullopt, twice), "");
}

// Sharp: each output pixel is the exact mean of the frame over its area
// (within two steps of a channel: the shares are 256ths), after a whole conversion and after one of
// only the rows that changed, and in every mode's shape.
TEST_F(PictureTest, SharpAveragesTheFrameOverEachOutputPixel) {
  // The exact mean of one channel at output (x, y) of `spot`.
  auto mean = [](const platform::Frame& frame, const std::array<platform::Rgb, 16>& c, const PictureSpot& spot,
                 int x, int y, int channel) {
    // The source pixels under output pixel o along one axis, each with its share of it. From 640
    // to 800, output pixel 1 covers 0.8 to 1.6 of the source: 0.2 of pixel 0 and 0.6 of pixel 1,
    // which times 800 / 640 gives 0.25 and 0.75. The shares of one output pixel add up to 1.
    auto overlaps = [](int o, int outputs, int sources) {
      std::vector<std::pair<int, double>> shares;
      const double a = static_cast<double>(o) * sources / outputs, b = static_cast<double>(o + 1) * sources / outputs;
      for (int i = static_cast<int>(a); i < sources && i < b; ++i) {
        shares.emplace_back(i, (std::min(b, i + 1.0) - std::max(a, static_cast<double>(i))) * outputs / sources);
      }
      return shares;
    };
    double sum = 0;
    for (const auto& [fy, wy] : overlaps(y - spot.y, spot.height, frame.height)) {
      for (const auto& [fx, wx] : overlaps(x - spot.x, spot.width, frame.width)) {
        const platform::Rgb rgb = c[frame.pixels[static_cast<size_t>(fy) * frame.width + fx]];
        // The share of an area is the product of its shares along both axes. As those add up to 1
        // on each axis, the sum is already the mean and needs no division.
        sum += wx * wy * (channel == 0 ? rgb.red : channel == 1 ? rgb.green : rgb.blue);
      }
    }
    return sum;
  };
  // The largest difference of any channel from the exact mean, over the spot alone; what lies
  // around it is not looked at.
  auto worst = [&](const platform::Frame& frame, const std::array<platform::Rgb, 16>& c, const PictureSpot& spot) {
    double most = 0;
    for (int y = spot.y; y < spot.y + spot.height; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) +
                                                          static_cast<ptrdiff_t>(y) * surface->pitch);
      for (int x = spot.x; x < spot.x + spot.width; ++x) {
        for (int channel = 0; channel < 3; ++channel) {
          // Shifts by 16, 8 and 0 take red, green and blue, in the order that mean numbers its
          // channels.
          const int shown = static_cast<int>(row[x] >> (16 - 8 * channel) & 0xFF);
          most = std::max(most, std::abs(shown - mean(frame, c, spot, x, y, channel)));
        }
      }
    }
    return most;
  };
  struct Case {
    const char* what;
    int frameHeight;
    PictureSpot spot;
  };
  const Case cases[] = {
      {"1.25x", 480, {240, 180, 800, 600, 2, true}},
      {"1.6x", 480, {128, 96, 1024, 768, 2, true}},
      {"the text mode at 1279 x 959", 400, {0, 0, 1279, 959, 3, true}},
      {"below 1x", 480, {0, 0, 500, 375, 1, true}},
  };
  for (const Case& c : cases) {
    // Makes the first show of each case a whole conversion, so that nothing kept from the case
    // before takes part in it.
    picture.invalidate();
    platform::Frame frame = stripes(640, c.frameHeight, 0);
    show(frame, colours(0), std::nullopt, c.spot);
    EXPECT_LE(worst(frame, colours(0), c.spot), 2.0) << c.what;
    const platform::Frame other = stripes(640, c.frameHeight, 9);
    // Rows 100 to 106 from a pattern that differs in every pixel, so exactly seven rows have
    // changed.
    std::copy_n(other.pixels.begin() + 100 * 640, 7 * 640, frame.pixels.begin() + 100 * 640);
    const uint64_t before = picture.rowsConverted();
    show(frame, colours(0), std::nullopt, c.spot);
    EXPECT_EQ(picture.rowsConverted() - before, 7u) << c.what;
    // The count above is in frame rows, but output pixels at the edge of the changed rows mix them
    // with unchanged neighbours. Measuring the whole spot again shows whether those edges were
    // brought up to date too.
    EXPECT_LE(worst(frame, colours(0), c.spot), 2.0) << c.what;
  }
}

TEST(AreaTaps, SharesOfEachOutputPixelAddUpAndEverySourcePixelGetsItsShare) {
  // Sizes that grow, one that shrinks and one that stays the same, in which each output pixel has
  // a single source pixel's worth of light.
  for (const auto& [from, to] : {std::pair{640, 800}, std::pair{480, 768}, std::pair{400, 959}, std::pair{640, 500},
                                 std::pair{480, 480}}) {
    const host::AreaTaps taps = host::areaTaps(from, to);
    ASSERT_EQ(taps.spans.size(), static_cast<size_t>(to));
    std::vector<int> received(static_cast<size_t>(from), 0);
    for (const host::AreaTaps::Span& span : taps.spans) {
      int sum = 0;
      for (int k = 0; k < span.count; ++k) {
        // The spans share one array of weights: span.weights is where a span's own begin in it,
        // and span.first is the source pixel that the first of them belongs to.
        sum += taps.weights[span.weights + static_cast<size_t>(k)];
        received[static_cast<size_t>(span.first + k)] += taps.weights[span.weights + static_cast<size_t>(k)];
      }
      // Exact, with no tolerance: shares that fell short of the whole would darken even an area of
      // a single colour.
      EXPECT_EQ(sum, host::kAreaWhole) << from << " to " << to;
    }
    // Each source pixel's light, in output pixels: to / from of them.
    const auto [least, most] = std::minmax_element(received.begin(), received.end());
    // From 640 to 800 each source pixel should light 1.25 output pixels, and from 640 to 500 about
    // 0.78. Checking the least and the most covers all those between; the tolerance leaves room
    // for shares rounded to whole numbers.
    EXPECT_NEAR(*least / double(host::kAreaWhole), double(to) / from, 0.01) << from << " to " << to;
    EXPECT_NEAR(*most / double(host::kAreaWhole), double(to) / from, 0.01) << from << " to " << to;
  }
}

}  // namespace
