// The window's size on the desktop: what --scale or the kept settings ask
// for, within the screen's usable area less the frame the window manager
// puts around the window (its title bar and borders), so that the whole
// window, frame and all, is on the screen. Pure arithmetic, no SDL.
//
// - --scale N: the largest multiple up to N of 640 x 480 that fits, at
//   least 1x (`lowered` when that is less than N);
// - else a kept size: each side within 640 x 480 and what fits;
// - else the largest of 1x and 2x that fits.
#pragma once

#include <optional>

namespace host {

// The frame's thickness on each side, in screen coordinates; all 0 without
// a window manager or before it says.
struct FrameExtents {
  int top = 0, left = 0, bottom = 0, right = 0;
  bool operator==(const FrameExtents&) const = default;
};

struct WindowSize {
  int width, height;  // of the window's inside (the picture's output)
  bool lowered;       // --scale asked for more than fits
  int scale;          // the multiple --scale gave (0 without it)
  bool operator==(const WindowSize&) const = default;
};

WindowSize windowSizeFor(int scale, std::optional<int> width, std::optional<int> height, int usableWidth,
                         int usableHeight, FrameExtents frame);

}  // namespace host
