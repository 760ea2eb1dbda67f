// The viewport arithmetic of every host that scales the picture: how big
// the first window is, where the picture goes in an output of any size for
// each scaling mode, and which emulated pixel lies under an output pixel.
// Pure integer and double arithmetic, no SDL and no browser; every input is
// valid (sizes below 1 count as 1).
//
// The scaling modes, for a picture of 640 x 480 (mode 12) or 640 x 400 (the
// text mode), always shown at the shape of 640 x 480 (4:3):
// - integer: the largest whole multiple of 640 x 480 that fits, centred,
//   black bars around it, drawn nearest-neighbour. An output smaller than
//   640 x 480 gets the largest 4:3 rectangle that fits, nearest-neighbour.
// - sharp (sharp-bilinear): the largest 4:3 rectangle that fits, centred;
//   the picture is first scaled nearest-neighbour by the whole multiple N
//   that reaches the rectangle (N = the fit factor rounded up, at least 1),
//   then smoothed (bilinear) down to the rectangle. Where N times the
//   picture is the rectangle exactly, no smoothing is needed.
// - The text mode's 640 x 400 at 4:3 is never a whole multiple in height,
//   so it is drawn sharp in either mode (in the integer mode's rectangle).
// - The default mode is integer where the largest whole multiple fills the
//   output well: its height is at least kWellFilledPercent (85) percent of
//   the height of the largest 4:3 rectangle that fits. Elsewhere (and
//   wherever not even 1x fits) it is sharp.
#pragma once

#include "platform/display.h"

namespace host {

// Every mode is shown at the shape of mode 12's 640 x 480 picture.
inline constexpr int kDisplayWidth = platform::kScreenWidth;
inline constexpr int kDisplayHeight = platform::kScreenHeight;

struct Viewport {
  int x, y, width, height;  // in output pixels
  int scale;                // the integer multiple, or 0 when not even 1x fits
};

// The scale of the first window: the largest integer multiple of 640 x 480
// that fits the desktop's usable area, at most maxScale, at least 1.
int firstWindowScale(int desktopWidth, int desktopHeight, int maxScale);

// Where the picture goes in an output of width x height in the integer
// mode: the largest integer multiple that fits, centred, black bars around
// it. An output smaller than 640 x 480 gets the largest 4:3 rectangle that
// fits (scale 0).
Viewport letterbox(int outputWidth, int outputHeight);

// The largest 4:3 rectangle that fits, in whole output pixels: the side
// that limits it whole, the other the nearest whole number of pixels to 4:3
// that fits (1279 x 959 gives 1279 x 959, no row left black); centred
// (scale: the whole multiple it is, or 0).
Viewport fitted(int outputWidth, int outputHeight);

enum class Scaling { integer, sharp };

inline constexpr int kWellFilledPercent = 85;
// The default mode's choice for an output of width x height.
Scaling defaultScaling(int outputWidth, int outputHeight);

// How a picture of pictureWidth x pictureHeight is drawn in the output.
struct Placement {
  int x, y, width, height;  // the destination, in output pixels
  int prescale;             // the whole multiple of the nearest-neighbour step (1: none)
  bool smooth;              // bilinear from prescale times the picture down to width x height
  bool operator==(const Placement&) const = default;
};
Placement place(Scaling mode, int outputWidth, int outputHeight, int pictureWidth = kDisplayWidth,
                int pictureHeight = kDisplayHeight);

struct ScreenPoint {
  int x, y;  // emulated pixels, 0..639 and 0..479
  bool operator==(const ScreenPoint&) const = default;
};
// The emulated pixel under output pixel (x, y); outside the picture the
// nearest edge pixel.
ScreenPoint outputToScreen(const Viewport& viewport, int x, int y);
ScreenPoint outputToScreen(const Placement& placement, int x, int y);
// The same for a picture shown at width x height of any unit (the page's
// CSS pixels, fractions allowed), the point measured from its corner:
// 640 x 480 screen pixels over it, rounded down.
ScreenPoint pictureToScreen(double x, double y, double width, double height);

}  // namespace host
