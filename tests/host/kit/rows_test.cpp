// Which pixels and rows changed: bands of neighbouring changed rows, a new
// attribute of the same colour that is no change, colours that change
// under unchanged attributes, the span of the bands and the columns that
// changed in them, frames of another size.
#include "host/kit/rows.h"

#include <gtest/gtest.h>

#include <tuple>
#include <utility>
#include <vector>

namespace {

using host::Colours;
using host::RowBand;

constexpr int kWidth = 16;

// A frame of `rows` rows of attribute 0, with attribute `a` at (x, y) for
// each point.
platform::Frame frame(int rows, std::vector<std::pair<int, int>> points = {}, uint8_t a = 1) {
  platform::Frame f;
  f.width = kWidth;
  f.height = rows;
  f.pixels.assign(static_cast<size_t>(rows) * kWidth, 0);
  for (const auto& [x, y] : points) f.pixels[static_cast<size_t>(y) * kWidth + x] = a;
  return f;
}

// Attribute i shows grey i, but 2 shows what 1 shows.
Colours greys() {
  Colours c{};
  for (int i = 0; i < 16; ++i) c[i] = {static_cast<uint8_t>(i * 16), static_cast<uint8_t>(i * 16), static_cast<uint8_t>(i * 16)};
  c[2] = c[1];
  return c;
}

TEST(ChangedRows, BandsOfNeighbouringRowsTopToBottom) {
  struct Case {
    std::vector<std::pair<int, int>> points;
    std::vector<RowBand> bands;
  };
  const Case cases[] = {
      {{}, {}},
      {{{0, 0}}, {{0, 1}}},
      {{{kWidth - 1, 9}}, {{9, 1}}},                                  // the last pixel of the last row
      {{{3, 2}, {5, 3}, {7, 4}}, {{2, 3}}},                           // one run
      {{{1, 1}, {2, 4}, {0, 5}, {15, 9}}, {{1, 1}, {4, 2}, {9, 1}}},  // three
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::changedRows(frame(10), greys(), frame(10, c.points), greys()), c.bands) << c.points.size();
  }
}

TEST(ChangedRows, APixelChangesWhenItShowsAnotherColour) {
  // Attribute 1 becomes 2, of the same colour: no change; 3 is another.
  EXPECT_EQ(host::changedRows(frame(4, {{5, 1}}, 1), greys(), frame(4, {{5, 1}}, 2), greys()),
            std::vector<RowBand>{});
  EXPECT_EQ(host::changedRows(frame(4, {{5, 1}}, 1), greys(), frame(4, {{5, 1}}, 3), greys()),
            (std::vector<RowBand>{{1, 1}}));
  // The same attributes under other colours: the rows showing them change.
  Colours brighter = greys();
  brighter[1] = {255, 0, 0};
  EXPECT_EQ(host::changedRows(frame(4, {{5, 2}}), greys(), frame(4, {{5, 2}}), brighter),
            (std::vector<RowBand>{{2, 1}}));
}

TEST(PixelChange, TheColumnsFromTheFirstChangeToTheLast) {
  const host::PixelChange change(greys(), greys());
  const uint8_t before[8] = {0, 1, 0, 0, 0, 0, 0, 0};
  const uint8_t after[8] = {0, 2, 5, 0, 0, 7, 0, 0};
  EXPECT_EQ(change.columns(before, after, 8), (std::pair<int, int>{2, 6}));
  EXPECT_EQ(change.columns(before, before, 8), (std::pair<int, int>{0, 0}));
}

TEST(PixelChange, ColumnsAcrossWholeWordsOfEqualAttributes) {
  const host::PixelChange change(greys(), greys());
  std::vector<uint8_t> before(40, 0), after(40, 0);
  for (const auto& [at, first, end] : {std::tuple{0, 0, 1}, {7, 7, 8}, {8, 8, 9}, {31, 31, 32}, {39, 39, 40}}) {
    after = before;
    after[static_cast<size_t>(at)] = 3;
    EXPECT_EQ(change.columns(before.data(), after.data(), 40), (std::pair<int, int>{first, end})) << at;
  }
  // 1 and 2 show one colour: no change, however they fall in the words.
  after.assign(40, 2);
  before.assign(40, 1);
  after[17] = 9;
  after[33] = 9;
  EXPECT_EQ(change.columns(before.data(), after.data(), 40), (std::pair<int, int>{17, 34}));
}

TEST(ChangedArea, TheColumnsFromTheFirstChangedColumnToTheLastOverTheRows) {
  const auto columns = [](const platform::Frame& before, const platform::Frame& after) {
    return host::changedArea(before, greys(), after, greys()).columns;
  };
  const platform::Frame before = frame(10);
  EXPECT_EQ(columns(before, frame(10, {{5, 1}, {3, 2}, {12, 7}})), (std::pair<int, int>{3, 13}));
  EXPECT_EQ(columns(before, frame(10, {{5, 1}})), (std::pair<int, int>{5, 6}));
  EXPECT_EQ(columns(before, before), (std::pair<int, int>{0, 0}));
  EXPECT_EQ(columns(frame(8), frame(10, {{5, 1}})), (std::pair<int, int>{0, kWidth}));
  EXPECT_EQ(host::changedArea(before, greys(), frame(10, {{5, 1}, {3, 2}, {12, 7}}), greys()).rows,
            (std::vector<RowBand>{{1, 2}, {7, 1}}));
}

TEST(ChangedRows, AFrameOfAnotherSizeIsOneBandOfAllItsRows) {
  EXPECT_EQ(host::changedRows(frame(10), greys(), frame(8), greys()), (std::vector<RowBand>{{0, 8}}));
  EXPECT_EQ(host::changedRows(platform::Frame{}, greys(), frame(3), greys()), (std::vector<RowBand>{{0, 3}}));
}

TEST(SpanOf, FromTheFirstBandToTheLast) {
  EXPECT_EQ(host::spanOf({}), std::nullopt);
  EXPECT_EQ(host::spanOf({{4, 2}}), (RowBand{4, 2}));
  EXPECT_EQ(host::spanOf({{1, 1}, {4, 2}, {9, 1}}), (RowBand{1, 9}));
}

}  // namespace
