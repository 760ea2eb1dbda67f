// Which rows of the picture changed between two frames: the one rule of
// every host that shows or records frames. The window uploads each band,
// the page puts the one band from the first changed row to the last, a
// recording keeps a frame only when any row changed. Pure; nothing fails.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace host {

// Rows `count` from `first`.
struct RowBand {
  int first = 0;
  int count = 0;
  bool operator==(const RowBand&) const = default;
};

// The bands of `now` whose rows differ from `before`, frames of rows of
// `width` pixels: each band a run of neighbouring changed rows, top to
// bottom; none when the two are the same. Frames of different sizes: one
// band of all of `now`'s rows.
std::vector<RowBand> changedRows(const std::vector<uint8_t>& before, const std::vector<uint8_t>& now, int width);

// The one band from the first row of `bands` to the last; none for none.
std::optional<RowBand> spanOf(const std::vector<RowBand>& bands);

}  // namespace host
