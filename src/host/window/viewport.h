// The window's viewport arithmetic: how big the first window is, where the
// picture goes in a window of any size, and which emulated pixel lies under
// an output pixel. Pure integer arithmetic, no SDL; every input is valid
// (sizes below 1 count as 1).
#pragma once

namespace host {

// Every mode is shown at the shape of a 640 x 480 picture.
inline constexpr int kDisplayWidth = 640;
inline constexpr int kDisplayHeight = 480;

struct Viewport {
  int x, y, width, height;  // in output pixels
  int scale;                // the integer multiple, or 0 when not even 1x fits
};

// The scale of the first window: the largest integer multiple of 640 x 480
// that fits the desktop's usable area, at most maxScale, at least 1.
int firstWindowScale(int desktopWidth, int desktopHeight, int maxScale);

// Where the picture goes in an output of width x height: the largest integer
// multiple that fits, centred, black bars around it. An output smaller than
// 640 x 480 gets the largest 4:3 rectangle that fits (scale 0).
Viewport letterbox(int outputWidth, int outputHeight);

struct ScreenPoint {
  int x, y;  // emulated pixels, 0..639 and 0..479
};
// The emulated pixel under output pixel (x, y); outside the viewport the
// nearest edge pixel.
ScreenPoint outputToScreen(const Viewport& viewport, int x, int y);

}  // namespace host
