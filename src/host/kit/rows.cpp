// The changed pixels and rows (rows.h).
#include "host/kit/rows.h"

#include <algorithm>
#include <cstring>

namespace host {
namespace {

// Finds what shows differently between two frames, comparing the colours seen rather than the
// attributes. changedArea builds one PixelChange from both colour tables, asks its columns() about
// each row from the top, and gathers changed rows into bands while widening one column range
// shared by them all. changedRows and spanOf reduce that result further.
bool sameColour(platform::Rgb a, platform::Rgb b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

}  // namespace

PixelChange::PixelChange(const Colours& before, const Colours& after) {
  for (size_t i = 0; i < 16; ++i) {
    for (size_t j = 0; j < 16; ++j) same_[i][j] = sameColour(before[i], after[j]);
    // Equal bytes prove equal pixels only when both tables match, so this flag guards each memcmp
    // shortcut.
    identical_ = identical_ && sameColour(before[i], after[i]);
  }
}

std::pair<int, int> PixelChange::columns(const uint8_t* before, const uint8_t* after, int width) const {
  if (identical_ && std::memcmp(before, after, static_cast<size_t>(width)) == 0) return {0, 0};
  // Under the same colours eight equal attributes show the same: skipped a
  // word at a time.
  const auto sameEight = [&](int at) { return identical_ && std::memcmp(before + at, after + at, 8) == 0; };
  int first = 0;
  while (first < width) {
    if (first + 8 <= width && sameEight(first)) {
      first += 8;
    } else if (!differ(before[first], after[first])) {
      ++first;
    } else {
      break;
    }
  }
  if (first == width) return {0, 0};
  int end = width;
  // No lower bound is needed: the pixel at `first` differs and stops the loop. With equal tables,
  // width 20 and only pixel 10 changed, end goes 20, 12, 11, giving {10, 11}.
  while (true) {
    if (end - 8 > first && sameEight(end - 8)) {
      end -= 8;
    } else if (!differ(before[end - 1], after[end - 1])) {
      --end;
    } else {
      break;
    }
  }
  return {first, end};
}

ChangedArea changedArea(const platform::Frame& before, const Colours& beforeColours, const platform::Frame& after,
                        const Colours& afterColours) {
  const int width = after.width;
  const int rows = after.height;
  if (width <= 0 || rows <= 0 || after.pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(rows)) {
    return {};
  }
  // Besides a new size, this catches a `before` whose buffer length differs, so the row reads
  // below stay inside both buffers.
  if (before.width != width || before.height != rows || before.pixels.size() != after.pixels.size()) {
    return {{{0, rows}}, {0, width}};
  }
  const PixelChange change(beforeColours, afterColours);
  ChangedArea area;
  // Starts inverted, so the first changed row sets both ends and an unchanged picture leaves left
  // >= right.
  int left = width, right = 0;
  const auto differs = [&](int row) {
    const size_t at = static_cast<size_t>(row) * static_cast<size_t>(width);
    const auto [first, end] = change.columns(before.pixels.data() + at, after.pixels.data() + at, width);
    if (first == end) return false;
    left = std::min(left, first);
    right = std::max(right, end);
    return true;
  };
  for (int row = 0; row < rows;) {
    if (!differs(row)) {
      ++row;
      continue;
    }
    int end = row + 1;
    while (end < rows && differs(end)) ++end;
    area.rows.push_back({row, end - row});
    row = end;
  }
  if (left < right) area.columns = {left, right};
  return area;
}

std::vector<RowBand> changedRows(const platform::Frame& before, const Colours& beforeColours,
                                 const platform::Frame& after, const Colours& afterColours) {
  return changedArea(before, beforeColours, after, afterColours).rows;
}

std::optional<RowBand> spanOf(const std::vector<RowBand>& bands) {
  if (bands.empty()) return std::nullopt;
  const int first = bands.front().first;
  // Relies on bands running top to bottom: {2, 3} and {10, 1} give {2, 9}.
  return RowBand{first, bands.back().first + bands.back().count - first};
}

}  // namespace host
