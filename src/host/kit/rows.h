// Which pixels of the picture changed between two frames: the one rule of
// every host that shows or records frames. A pixel changed when it shows
// another colour: its attribute through its own frame's 16 colours (so a
// new attribute of the same colour is no change). The window uploads each
// band of changed rows, the page puts the one band from the first to the
// last, the clip and the recorder encode the rectangle that changed and
// merge a frame that shows what the one before showed. Pure; nothing fails.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "platform/display.h"

namespace host {

using Colours = std::array<platform::Rgb, 16>;

// The rule between the colours of one frame and those of the next.
class PixelChange {
 public:
  PixelChange(const Colours& before, const Colours& after);
  // Whether attribute `a` before and `b` after show other colours.
  bool differ(uint8_t a, uint8_t b) const { return !same_[a & 15][b & 15]; }
  // The columns [first, end) of one row of `width` pixels, `before` and
  // `after`, from the first that changed to the last; first == end when
  // none did.
  std::pair<int, int> columns(const uint8_t* before, const uint8_t* after, int width) const;

 private:
  std::array<std::array<bool, 16>, 16> same_{};
  bool identical_ = true;  // the two tables are equal
};

// Rows `count` from `first`.
struct RowBand {
  int first = 0;
  int count = 0;
  bool operator==(const RowBand&) const = default;
};

// What changed from `before` to `after`: the bands of rows, each a run of
// neighbouring changed rows, top to bottom (none when nothing changed), and
// the columns [first, end) from the first that changed to the last, over
// them all (first == end when none did). Frames of different sizes: one
// band of all of `after`'s rows, all its columns.
struct ChangedArea {
  std::vector<RowBand> rows;
  std::pair<int, int> columns{0, 0};
};
ChangedArea changedArea(const platform::Frame& before, const Colours& beforeColours, const platform::Frame& after,
                        const Colours& afterColours);

// The bands of rows alone (changedArea's rows).
std::vector<RowBand> changedRows(const platform::Frame& before, const Colours& beforeColours,
                                 const platform::Frame& after, const Colours& afterColours);

// The one band from the first row of `bands` to the last; none for none.
std::optional<RowBand> spanOf(const std::vector<RowBand>& bands);

}  // namespace host
