// The picture in the window: the display's frame through its colours into
// one SDL texture, with the host's pointer over it, put in the window where
// the viewport arithmetic places it.
//
// The texture holds the frame already scaled by the placement's whole
// multiple (nearest-neighbour), so that the renderer copies it 1:1 where the
// multiple fills the placement, and only smooths it down (bilinear) where
// the placement asks for that (sharp-bilinear). Between two frames only the
// rows that changed (their attributes, as the host kit's rule finds them,
// or the pointer over them) are
// converted and uploaded again; a new colour, size or multiple converts
// them all. Callers may rely on:
// - show() draws into the renderer's output, black around the picture, and
//   leaves presenting to the caller;
// - after invalidate() (the output was lost or exposed) the next show()
//   converts every row and draws the whole output;
// - with the software renderer, whose output keeps what it holds, a frame
//   in the same place 1:1 copies only the rows that changed;
// - nothing fails: a texture that cannot be made or locked shows black.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "host/kit/rows.h"
#include "platform/display.h"

namespace host {

// Where the picture goes and how it is scaled there.
struct PictureSpot {
  int x, y, width, height;  // in output pixels
  int prescale;             // the whole multiple the texture holds, 1 or more
  bool smooth;              // bilinear from the multiple down to width x height
  bool operator==(const PictureSpot&) const = default;
};

// The host's pointer as drawn over the picture: its tip in display pixels
// (0..639, 0..479).
struct PointerTip {
  int x, y;
  bool operator==(const PointerTip&) const = default;
};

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
  // Puts the texture away (before its renderer goes).
  void destroy();

  // Rows of the frame converted and uploaded since the start (for the benchmarks).
  uint64_t rowsConverted() const { return rowsConverted_; }

 private:
  bool prepare(SDL_Renderer* renderer, const platform::Frame& frame, int prescale);
  void convertRows(const platform::Frame& frame, const std::optional<PointerTip>& pointer, int first, int last);

  SDL_Texture* texture_ = nullptr;
  int width_ = 0, height_ = 0, prescale_ = 0;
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
