// The window's size on the desktop (window_size.h).
#include "host/window/window_size.h"

#include <algorithm>

#include "host/kit/viewport.h"

namespace host {
namespace {

// The largest multiple the first window takes without --scale.
constexpr int kMaxFirstScale = 2;

}  // namespace

WindowSize windowSizeFor(int scale, std::optional<int> width, std::optional<int> height, int usableWidth,
                         int usableHeight, FrameExtents frame) {
  // Negative extents count as 0 and the room never drops below 1; a usable width of 1920 with
  // 4-wide side borders leaves 1912.
  const int roomWidth = std::max(usableWidth - std::max(frame.left, 0) - std::max(frame.right, 0), 1);
  const int roomHeight = std::max(usableHeight - std::max(frame.top, 0) - std::max(frame.bottom, 0), 1);
  if (scale > 0) {
    const int fits = firstWindowScale(roomWidth, roomHeight, scale);
    // If 3 is asked and 2 fits, this gives 1280 x 960 with `lowered` true.
    return WindowSize{kDisplayWidth * fits, kDisplayHeight * fits, fits < scale, fits};
  }
  // A kept width without a height, or the reverse, is ignored.
  if (width && height) {
    // std::clamp needs low <= high, so a room of 600 still gives bounds 640..640, and the window
    // then exceeds the room.
    return WindowSize{std::clamp(*width, kDisplayWidth, std::max(roomWidth, kDisplayWidth)),
                      std::clamp(*height, kDisplayHeight, std::max(roomHeight, kDisplayHeight)), false, 0};
  }
  const int first = firstWindowScale(roomWidth, roomHeight, kMaxFirstScale);
  return WindowSize{kDisplayWidth * first, kDisplayHeight * first, false, 0};
}

}  // namespace host
