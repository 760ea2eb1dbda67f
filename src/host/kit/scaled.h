// The picture at the size it is shown: the display's frame through its 16
// colours, with the host's pointer over it, scaled by a whole multiple
// (nearest-neighbour) or averaged down to any size (sharp). The window
// uploads it to its texture and the page puts it on its canvas, each only
// where it changed.
//
// Sharp: each output pixel is the exact mean of the frame's pixels over
// the area it covers (a box filter, the frame taken as whole blocks of
// colour, the same as scaling by the whole multiple above and averaging
// down), so every frame row is as tall as every other, to the rounding of a
// colour channel, and a pixel edge is blended over one output pixel at most.
//
// Between two frames only the rows and columns that changed (the kit's
// rule, rows.h), and the rows under the pointer before and now, are
// converted again; new colours, a new size of the frame or of the output,
// or invalidate() convert them all. Pure; nothing fails.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "host/kit/rows.h"
#include "platform/display.h"

namespace host {

// The host's pointer as drawn over the picture: its tip in display pixels
// (0..639, 0..479).
struct PointerTip {
  int x, y;
  bool operator==(const PointerTip&) const = default;
};

// Which source pixels an output pixel covers, scaling a line of `from`
// pixels to `to`, and the share of its area each covers, out of
// kAreaWhole (the shares add up to it exactly).
inline constexpr int kAreaWhole = 256;
struct AreaTaps {
  struct Span {
    int first, count;  // source pixels first..first+count-1
    size_t weights;    // where their shares start in `weights`
  };
  std::vector<Span> spans;  // one an output pixel
  std::vector<uint16_t> weights;
};
AreaTaps areaTaps(int from, int to);

// How the picture is scaled: to width x height averaged (smooth), or else
// by the whole multiple `prescale` (the size is then the frame's times it).
struct ScaledSize {
  int width = 0, height = 0;
  int prescale = 1;
  bool smooth = false;
  bool operator==(const ScaledSize&) const = default;
};

// A rectangle of output pixels.
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
  bool operator==(const PixelRect&) const = default;
};

class ScaledPicture {
 public:
  // Brings the pixels up to date with `frame` through `words` (each colour
  // as the caller's 32-bit pixel, a byte a channel in any order), with the
  // arrow at `pointer`, scaled as `size` says. `changed` and `columns`: the
  // rows of `frame` that differ from the frame given before, and the
  // columns [first, end) where they do. Returns the output pixels rewritten
  // (empty when none).
  PixelRect update(const platform::Frame& frame, const std::array<uint32_t, 16>& words,
                   const std::optional<PointerTip>& pointer, ScaledSize size, const std::vector<RowBand>& changed,
                   std::pair<int, int> columns);
  // The next update converts everything.
  void invalidate() { whole_ = true; }

  // The output, row by row, width() x height() (empty before an update).
  const std::vector<uint32_t>& pixels() const { return pixels_; }
  int width() const { return outputWidth_; }
  int height() const { return outputHeight_; }

  // Rows of the frame converted since the start (for the benchmarks).
  uint64_t rowsConverted() const { return rowsConverted_; }

 private:
  bool prepare(const platform::Frame& frame, ScaledSize size);
  PixelRect convertRows(const platform::Frame& frame, const std::optional<PointerTip>& pointer, int first, int last,
                        int left, int end);
  void colourRow(const platform::Frame& frame, const std::optional<PointerTip>& pointer, int y, int left, int end);

  bool whole_ = true;
  int frameWidth_ = 0, frameHeight_ = 0;
  ScaledSize size_{};
  int outputWidth_ = 0, outputHeight_ = 0;
  std::array<uint32_t, 16> words_{};
  std::optional<PointerTip> pointer_;
  AreaTaps columns_, rows_;       // when smooth
  std::vector<uint32_t> across_;  // the frame's rows averaged across only (smooth)
  std::vector<uint32_t> row_;
  std::vector<bool> rowChanged_;
  std::vector<uint32_t> pixels_;
  uint64_t rowsConverted_ = 0;
};

}  // namespace host
