// The picture in the window: the display's frame through its colours into
// one SDL texture, with the host's pointer over it, put in the window where
// the viewport arithmetic places it.
//
// Where the placement is a whole multiple of the frame the texture holds the
// frame at that multiple (nearest-neighbour), which the renderer copies 1:1.
// Where it asks for smoothing (sharp) the texture holds the picture at the
// placement's own size, each output pixel the exact mean of the frame's
// pixels over the area it covers (a box filter; the frame taken as whole
// blocks of colour, the same as scaling by the whole multiple above and
// averaging down): every frame row is then as tall as every other, to the
// rounding of a colour channel, and a pixel edge is blended over one output
// pixel at most. Between two frames only the rows that changed (as the host
// kit's rule finds them, host/kit/rows.h, or the pointer over them) are
// converted and uploaded again; a new colour, size or multiple converts
// them all. Callers may rely on:
// - show() draws into the renderer's output, black around the picture, and
//   leaves presenting to the caller;
// - after invalidate() (the output was lost or exposed) the next show()
//   converts every row and draws the whole output;
// - with the software renderer, whose output keeps what it holds, a frame
//   in the same place copies only the output rows that changed;
// - redraw() draws the whole output again as the last show() left it;
// - nothing fails: a texture that cannot be made or locked shows black.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "host/kit/rows.h"
#include "platform/display.h"

namespace host {

// Where the picture goes and how it is scaled there.
struct PictureSpot {
  int x, y, width, height;  // in output pixels
  int prescale;             // the whole multiple, 1 or more (not smooth)
  bool smooth;              // averaged over the area of each output pixel
  bool operator==(const PictureSpot&) const = default;
};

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

class Picture {
 public:
  Picture() = default;
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
  ~Picture() { destroy(); }

  // `changed`: the rows of `frame` that differ from the frame shown before
  // (host/kit/rows.h).
  void show(SDL_Renderer* renderer, const platform::Frame& frame, const std::array<platform::Rgb, 16>& colours,
            const std::optional<PointerTip>& pointer, const PictureSpot& spot, const std::vector<RowBand>& changed);
  void invalidate() { whole_ = true; }
  // Draws again what the last show() drew, from the texture (something
  // drawn over it went away); nothing before the first show().
  void redraw(SDL_Renderer* renderer);
  // Puts the texture away (before its renderer goes).
  void destroy();

  // Rows of the frame converted and uploaded since the start (for the benchmarks).
  uint64_t rowsConverted() const { return rowsConverted_; }

 private:
  bool prepare(SDL_Renderer* renderer, const platform::Frame& frame, const PictureSpot& spot);
  std::pair<int, int> convertRows(const platform::Frame& frame, const std::optional<PointerTip>& pointer, int first,
                                  int last);
  void colourRow(const platform::Frame& frame, const std::optional<PointerTip>& pointer, int y);
  void spreadAcross(int y);
  std::pair<int, int> averageDown(int first, int last);

  SDL_Texture* texture_ = nullptr;
  int width_ = 0, height_ = 0, prescale_ = 0;  // the frame's size, the multiple
  bool averaged_ = false;
  int textureWidth_ = 0, textureHeight_ = 0;
  AreaTaps columns_, rows_;       // when averaged
  std::vector<uint32_t> across_;  // the frame's rows averaged across only
  bool whole_ = true;
  size_t shownPixels_ = 0;  // the size of the frame the texture holds
  std::vector<bool> rowChanged_;
  std::array<uint32_t, 16> argb_{};
  std::optional<PointerTip> pointer_;
  std::vector<uint32_t> row_;
  PictureSpot spot_{};
  int outputWidth_ = 0, outputHeight_ = 0;
  uint64_t rowsConverted_ = 0;
};

}  // namespace host
