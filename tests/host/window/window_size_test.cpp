// The window's size on the desktop: the frame counts against the usable area.
#include "host/window/window_size.h"

#include <gtest/gtest.h>

namespace {

using host::FrameExtents;
using host::WindowSize;

TEST(WindowSize, FitsTheUsableAreaWithTheFrame) {
  const FrameExtents none{};
  // Costs 2 pixels of width and 25 of height, as the kept 1920 x 1080 shows: it becomes 1918 x
  // 1055.
  const FrameExtents titleBar{24, 1, 1, 1};  // a window manager's, as openbox draws it
  struct Case {
    const char* what;
    // 0 when no scale is asked for; then the kept size counts, or the first window's default.
    int scale;
    std::optional<int> width, height;
    int usableWidth, usableHeight;
    FrameExtents frame;
    WindowSize expected;
  };
  // Scale 8 becomes the largest that fits: 1440 / 480 allows 3, but under a title bar 1415 rows
  // allow 2. The flag in the result marks such a reduction. Scale 1 is kept even where it does not
  // fit, with the flag unset. In the last case 2x would need 1282 x 985 with its frame, so 1x is
  // taken.
  const Case cases[] = {
      {"--scale 8 on 2560 x 1440, no frame", 8, {}, {}, 2560, 1440, none, {1920, 1440, true, 3}},
      {"--scale 8 on 2560 x 1440 with a title bar", 8, {}, {}, 2560, 1440, titleBar, {1280, 960, true, 2}},
      {"--scale 2 that fits with its frame", 2, {}, {}, 1600, 1200, titleBar, {1280, 960, false, 2}},
      {"--scale 1 on a screen too small", 1, {}, {}, 600, 400, titleBar, {640, 480, false, 1}},
      {"a kept 1920 x 1080 on 1920 x 1080", 0, 1920, 1080, 1920, 1080, titleBar, {1918, 1055, false, 0}},
      {"a kept 1920 x 1080, no frame", 0, 1920, 1080, 1920, 1080, none, {1920, 1080, false, 0}},
      {"a kept size never below 640 x 480", 0, 100, 100, 1920, 1080, titleBar, {640, 480, false, 0}},
      {"the first window: 2x where it fits", 0, {}, {}, 1600, 1200, titleBar, {1280, 960, false, 0}},
      {"the first window: 1x where 2x does not fit with its frame", 0, {}, {}, 1280, 960, titleBar,
       {640, 480, false, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::windowSizeFor(c.scale, c.width, c.height, c.usableWidth, c.usableHeight, c.frame), c.expected)
        << c.what;
  }
}

}  // namespace
