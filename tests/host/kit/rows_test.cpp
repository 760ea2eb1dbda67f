// The changed rows: bands of neighbouring changed rows, the span of them
// all, and frames of another size.
#include "host/kit/rows.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using host::RowBand;

constexpr int kWidth = 16;

// A frame of `rows` rows of 0, with a 1 at (x, y) for each point.
std::vector<uint8_t> frame(int rows, std::vector<std::pair<int, int>> points = {}) {
  std::vector<uint8_t> pixels(static_cast<size_t>(rows) * kWidth, 0);
  for (const auto& [x, y] : points) pixels[static_cast<size_t>(y) * kWidth + x] = 1;
  return pixels;
}

TEST(ChangedRows, BandsOfNeighbouringRowsTopToBottom) {
  struct Case {
    std::vector<std::pair<int, int>> points;
    std::vector<RowBand> bands;
  };
  const Case cases[] = {
      {{}, {}},
      {{{0, 0}}, {{0, 1}}},
      {{{kWidth - 1, 9}}, {{9, 1}}},                               // the last pixel of the last row
      {{{3, 2}, {5, 3}, {7, 4}}, {{2, 3}}},                        // one run
      {{{1, 1}, {2, 4}, {0, 5}, {15, 9}}, {{1, 1}, {4, 2}, {9, 1}}},  // three
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::changedRows(frame(10), frame(10, c.points), kWidth), c.bands) << c.points.size();
  }
}

TEST(ChangedRows, AFrameOfAnotherSizeIsOneBandOfAllItsRows) {
  EXPECT_EQ(host::changedRows(frame(10), frame(8), kWidth), (std::vector<RowBand>{{0, 8}}));
  EXPECT_EQ(host::changedRows({}, frame(3), kWidth), (std::vector<RowBand>{{0, 3}}));
}

TEST(SpanOf, FromTheFirstBandToTheLast) {
  EXPECT_EQ(host::spanOf({}), std::nullopt);
  EXPECT_EQ(host::spanOf({{4, 2}}), (RowBand{4, 2}));
  EXPECT_EQ(host::spanOf({{1, 1}, {4, 2}, {9, 1}}), (RowBand{1, 9}));
}

}  // namespace
