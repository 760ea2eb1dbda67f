// The window's viewport arithmetic (viewport.h): the first window's scale,
// the letterbox and the way back from output pixels to screen pixels.
// Integer arithmetic only; every input gives an answer.
#include "host/window/viewport.h"

#include <algorithm>
#include <cstdint>

namespace host {

int firstWindowScale(int desktopWidth, int desktopHeight, int maxScale) {
  const int fits = std::min(desktopWidth / kDisplayWidth, desktopHeight / kDisplayHeight);
  return std::max(1, std::min(fits, maxScale));
}

Viewport letterbox(int outputWidth, int outputHeight) {
  outputWidth = std::max(outputWidth, 1);
  outputHeight = std::max(outputHeight, 1);
  const int scale = std::min(outputWidth / kDisplayWidth, outputHeight / kDisplayHeight);
  int width = kDisplayWidth * scale;
  int height = kDisplayHeight * scale;
  if (scale == 0) {
    // Too small for 1x: the largest 4:3 rectangle, in whole output pixels.
    width = std::min(outputWidth, outputHeight * 4 / 3);
    height = std::min(outputHeight, width * 3 / 4);
    width = std::max(width, 1);
    height = std::max(height, 1);
  }
  return Viewport{(outputWidth - width) / 2, (outputHeight - height) / 2, width, height, scale};
}

ScreenPoint outputToScreen(const Viewport& viewport, int x, int y) {
  const int64_t sx = (static_cast<int64_t>(x) - viewport.x) * kDisplayWidth / viewport.width;
  const int64_t sy = (static_cast<int64_t>(y) - viewport.y) * kDisplayHeight / viewport.height;
  return ScreenPoint{static_cast<int>(std::clamp<int64_t>(sx, 0, kDisplayWidth - 1)),
                     static_cast<int>(std::clamp<int64_t>(sy, 0, kDisplayHeight - 1))};
}

}  // namespace host
