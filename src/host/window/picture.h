// The picture in the window: the display's frame through its colours into
// one SDL texture, with the host's pointer over it, put in the window where
// the viewport arithmetic places it.
//
// The kit scales it (host/kit/scaled.h): at a whole multiple of the frame
// the texture holds the frame at that multiple, which the renderer copies
// 1:1; where the placement asks for smoothing (sharp) it holds the picture
// at the placement's own size, each output pixel the exact mean of the
// frame's pixels over the area it covers. Between two frames only the rows
// that changed (as the host kit's rule finds them, host/kit/rows.h, or the
// pointer over them) are converted and uploaded again; a new colour, size
// or multiple converts them all. Callers may rely on:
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
#include "host/kit/scaled.h"
#include "platform/display.h"

namespace host {

// Where the picture goes and how it is scaled there.
struct PictureSpot {
  int x, y, width, height;  // in output pixels
  int prescale;             // the whole multiple, 1 or more (not smooth)
  bool smooth;              // averaged over the area of each output pixel
  bool operator==(const PictureSpot&) const = default;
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
  // Draws again what the last show() drew, from the texture (something
  // drawn over it went away); nothing before the first show().
  void redraw(SDL_Renderer* renderer);
  // Puts the texture away (before its renderer goes).
  void destroy();

  // Rows of the frame converted and uploaded since the start (for the benchmarks).
  uint64_t rowsConverted() const { return scaled_.rowsConverted(); }

 private:
  bool prepare(SDL_Renderer* renderer, int width, int height);
  void upload(PixelRect rect);

  SDL_Texture* texture_ = nullptr;
  int textureWidth_ = 0, textureHeight_ = 0;
  ScaledPicture scaled_;
  bool whole_ = true;
  bool shown_ = false;  // the texture holds a frame
  PictureSpot spot_{};
  int outputWidth_ = 0, outputHeight_ = 0;
};

}  // namespace host
