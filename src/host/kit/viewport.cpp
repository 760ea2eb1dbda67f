// The viewport arithmetic (viewport.h): the first window's scale, the
// placements of the scaling modes and the way back from output pixels to
// screen pixels. Every input gives an answer.
#include "host/kit/viewport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace host {
namespace {

// Takes 64-bit values so that a point far outside the picture is brought to the nearest edge
// before it is narrowed to int.
ScreenPoint clamped(int64_t x, int64_t y) {
  return ScreenPoint{static_cast<int>(std::clamp<int64_t>(x, 0, kDisplayWidth - 1)),
                     static_cast<int>(std::clamp<int64_t>(y, 0, kDisplayHeight - 1))};
}

// Multiplies before dividing, in 64 bits, so the fraction is not lost and the product does not
// overflow int: at width 1280, offset 1279 gives 1279 * 640 / 1280 = 639. Width and height must
// not be 0; letterbox, fitted and place give at least 1.
ScreenPoint toScreen(int vx, int vy, int width, int height, int x, int y) {
  return clamped((static_cast<int64_t>(x) - vx) * kDisplayWidth / width,
                 (static_cast<int64_t>(y) - vy) * kDisplayHeight / height);
}

int ceilDiv(int a, int b) { return (a + b - 1) / b; }

}  // namespace

int firstWindowScale(int desktopWidth, int desktopHeight, int maxScale) {
  const int fits = std::min(desktopWidth / kDisplayWidth, desktopHeight / kDisplayHeight);
  return std::max(1, std::min(fits, maxScale));
}

Viewport fitted(int outputWidth, int outputHeight) {
  outputWidth = std::max(outputWidth, 1);
  outputHeight = std::max(outputHeight, 1);
  // The whole of the side that limits it; the other side to the nearest
  // pixel of 4:3, so that no row or column of the output is left over.
  int width = outputWidth, height = outputHeight;
  // Cross-multiplied to compare with 4:3 without fractions. For 1279 x 959, 3837 >= 3836, so the
  // height limits and the width is (959 * 8 + 3) / 6 = 1279; the + 3 makes the division round to
  // nearest.
  if (static_cast<int64_t>(outputWidth) * 3 >= static_cast<int64_t>(outputHeight) * 4) {
    width = std::min(outputWidth, static_cast<int>((static_cast<int64_t>(outputHeight) * 8 + 3) / 6));
  } else {
    height = std::min(outputHeight, static_cast<int>((static_cast<int64_t>(outputWidth) * 6 + 4) / 8));
  }
  width = std::max(width, 1);
  height = std::max(height, 1);
  // Nonzero only when both sides are the same multiple: 1280 x 960 gives 2.
  const int scale = width % kDisplayWidth == 0 && width / kDisplayWidth * kDisplayHeight == height
                        ? width / kDisplayWidth
                        : 0;
  return Viewport{(outputWidth - width) / 2, (outputHeight - height) / 2, width, height, scale};
}

Viewport letterbox(int outputWidth, int outputHeight) {
  outputWidth = std::max(outputWidth, 1);
  outputHeight = std::max(outputHeight, 1);
  // The tighter side decides: 1920 x 1080 gives min(3, 2) = 2, so 1280 x 960 at (320, 60).
  const int scale = std::min(outputWidth / kDisplayWidth, outputHeight / kDisplayHeight);
  // Too small for 1x: the largest 4:3 rectangle, in whole output pixels.
  if (scale == 0) return fitted(outputWidth, outputHeight);
  const int width = kDisplayWidth * scale;
  const int height = kDisplayHeight * scale;
  return Viewport{(outputWidth - width) / 2, (outputHeight - height) / 2, width, height, scale};
}

Scaling defaultScaling(int outputWidth, int outputHeight) {
  const Viewport whole = letterbox(outputWidth, outputHeight);
  // Must come before the comparison: below 1x letterbox returns the fitted rectangle itself, which
  // would pass as perfectly filled.
  if (whole.scale == 0) return Scaling::sharp;
  const Viewport best = fitted(outputWidth, outputHeight);
  // 1920 x 1080 compares 960 with 1080 and is integer (96000 >= 91800); 1366 x 768 compares 480
  // with 768 and is sharp.
  return whole.height * 100 >= best.height * kWellFilledPercent ? Scaling::integer : Scaling::sharp;
}

Placement place(Scaling mode, int outputWidth, int outputHeight, int pictureWidth, int pictureHeight) {
  pictureWidth = std::max(pictureWidth, 1);
  pictureHeight = std::max(pictureHeight, 1);
  const Viewport r = mode == Scaling::integer ? letterbox(outputWidth, outputHeight) : fitted(outputWidth, outputHeight);
  Placement p{r.x, r.y, r.width, r.height, 1, false};
  if (mode == Scaling::integer && pictureWidth == kDisplayWidth && pictureHeight == kDisplayHeight) {
    // Whole multiples, or nearest-neighbour below 1x.
    p.prescale = std::max(r.scale, 1);
    return p;
  }
  // The larger ratio wins, so the prescaled picture covers the rectangle on both sides and
  // smoothing only shrinks it: 640 x 400 into 1280 x 960 needs max(2, 3) = 3.
  p.prescale = std::max({1, ceilDiv(r.width, pictureWidth), ceilDiv(r.height, pictureHeight)});
  p.smooth = pictureWidth * p.prescale != r.width || pictureHeight * p.prescale != r.height;
  return p;
}

ScreenPoint outputToScreen(const Viewport& viewport, int x, int y) {
  return toScreen(viewport.x, viewport.y, viewport.width, viewport.height, x, y);
}

ScreenPoint outputToScreen(const Placement& placement, int x, int y) {
  return toScreen(placement.x, placement.y, placement.width, placement.height, x, y);
}

ScreenPoint pictureToScreen(double x, double y, double width, double height) {
  // Written as a negation so that a NaN size also becomes 1.
  if (!(width >= 1)) width = 1;
  if (!(height >= 1)) height = 1;
  const double sx = std::floor(x * kDisplayWidth / width);
  const double sy = std::floor(y * kDisplayHeight / height);
  // Limits the double first, since converting one out of int64_t's range is undefined; both limits
  // lie off the screen, so clamped still picks the right edge.
  const auto toInt = [](double v) { return static_cast<int64_t>(std::clamp(v, -1.0, 1.0e6)); };
  return clamped(toInt(sx), toInt(sy));
}

}  // namespace host
