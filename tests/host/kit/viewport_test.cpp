// The host kit's viewport arithmetic: the first window's scale, the
// letterbox, the placements of both scaling modes and the default mode's
// choice, and the way back from output pixels to screen pixels.
#include "host/kit/viewport.h"

#include <gtest/gtest.h>

namespace {

using host::Placement;
using host::Scaling;

TEST(FirstWindowScale, LargestMultipleThatFitsAtMostTheLimit) {
  struct Case {
    int width, height, maxScale, scale;
  } cases[] = {
      {1920, 1080, 2, 2},  // 3 fit across but 2 down
      {3840, 2160, 2, 2},  // the limit
      {3840, 2160, 4, 4},  //
      {1280, 959, 2, 1},   // one row short of 2x
      {1280, 960, 2, 2},   // exactly 2x
      {800, 600, 2, 1},    //
      {600, 400, 2, 1},    // smaller than 1x still opens at 1x
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::firstWindowScale(c.width, c.height, c.maxScale), c.scale)
        << c.width << " x " << c.height << " limit " << c.maxScale;
  }
}

TEST(Letterbox, IntegerMultipleCentredWithBars) {
  struct Case {
    int width, height;
    host::Viewport expected;
  } cases[] = {
      {640, 480, {0, 0, 640, 480, 1}},
      {1280, 960, {0, 0, 1280, 960, 2}},
      {1920, 1080, {320, 60, 1280, 960, 2}},   // fullscreen HD: bars all round
      {1279, 960, {319, 240, 640, 480, 1}},    // one pixel short of 2x across
      {2000, 1440, {40, 0, 1920, 1440, 3}},    // pillarbox
      {640, 1000, {0, 260, 640, 480, 1}},      // letterbox
      {320, 240, {0, 0, 320, 240, 0}},         // below 1x: the largest 4:3 fit
      {400, 240, {40, 0, 320, 240, 0}},        //
      {320, 400, {0, 80, 320, 240, 0}},        //
  };
  for (const Case& c : cases) {
    const host::Viewport v = host::letterbox(c.width, c.height);
    EXPECT_EQ(v.x, c.expected.x) << c.width << " x " << c.height;
    EXPECT_EQ(v.y, c.expected.y) << c.width << " x " << c.height;
    EXPECT_EQ(v.width, c.expected.width) << c.width << " x " << c.height;
    EXPECT_EQ(v.height, c.expected.height) << c.width << " x " << c.height;
    EXPECT_EQ(v.scale, c.expected.scale) << c.width << " x " << c.height;
  }
}

TEST(OutputToScreen, UndoesTheScaleAndClampsToTheEdges) {
  const host::Viewport hd = host::letterbox(1920, 1080);  // 2x at (320, 60)
  struct Case {
    int x, y, screenX, screenY;
  } cases[] = {
      {320, 60, 0, 0},       {321, 61, 0, 0},     {322, 62, 1, 1},       {1599, 1019, 639, 479},
      {0, 0, 0, 0},          {1919, 1079, 639, 479},  // in the bars: the nearest edge
      {960, 540, 320, 240},
  };
  for (const Case& c : cases) {
    const host::ScreenPoint p = host::outputToScreen(hd, c.x, c.y);
    EXPECT_EQ(p.x, c.screenX) << c.x << ", " << c.y;
    EXPECT_EQ(p.y, c.screenY) << c.x << ", " << c.y;
  }
}

TEST(Place, EachModeForBothPictures) {
  struct Case {
    Scaling mode;
    int width, height, pictureWidth, pictureHeight;
    Placement expected;
  } cases[] = {
      // integer: whole multiples, nearest-neighbour; below 1x the largest 4:3.
      {Scaling::integer, 640, 480, 640, 480, {0, 0, 640, 480, 1, false}},
      {Scaling::integer, 1920, 1080, 640, 480, {320, 60, 1280, 960, 2, false}},
      {Scaling::integer, 320, 240, 640, 480, {0, 0, 320, 240, 1, false}},
      // the text mode's 640 x 400 in the same rectangle, always sharp
      {Scaling::integer, 640, 480, 640, 400, {0, 0, 640, 480, 2, true}},
      {Scaling::integer, 1920, 1080, 640, 400, {320, 60, 1280, 960, 3, true}},
      // sharp: the largest 4:3, up by the next whole multiple, smoothed down
      {Scaling::sharp, 1920, 1080, 640, 480, {240, 0, 1440, 1080, 3, true}},
      {Scaling::sharp, 1366, 768, 640, 480, {171, 0, 1024, 768, 2, true}},
      {Scaling::sharp, 1280, 960, 640, 480, {0, 0, 1280, 960, 2, false}},  // exactly 2x: nothing to smooth
      {Scaling::sharp, 320, 240, 640, 480, {0, 0, 320, 240, 1, true}},     // below 1x: smoothed down
      {Scaling::sharp, 1920, 1080, 640, 400, {240, 0, 1440, 1080, 3, true}},
      {Scaling::sharp, 2560, 1600, 640, 400, {213, 0, 2133, 1600, 4, true}},
      // the side that limits it whole, the other to the nearest pixel: no row left over
      {Scaling::sharp, 1279, 959, 640, 400, {0, 0, 1279, 959, 3, true}},
      {Scaling::sharp, 1279, 959, 640, 480, {0, 0, 1279, 959, 2, true}},
      {Scaling::sharp, 1000, 2000, 640, 480, {0, 625, 1000, 750, 2, true}},
      {Scaling::sharp, 0, -5, 640, 480, {0, 0, 1, 1, 1, true}},            // sizes below 1 count as 1
  };
  for (const Case& c : cases) {
    const Placement p = host::place(c.mode, c.width, c.height, c.pictureWidth, c.pictureHeight);
    EXPECT_EQ(p, c.expected) << (c.mode == Scaling::sharp ? "sharp " : "integer ") << c.width << " x " << c.height
                             << " of " << c.pictureWidth << " x " << c.pictureHeight << ": got " << p.x << ","
                             << p.y << " " << p.width << "x" << p.height << " *" << p.prescale
                             << (p.smooth ? " smooth" : "");
  }
}

TEST(DefaultScaling, IntegerWhereTheWholeMultipleFillsWell) {
  struct Case {
    int width, height;
    Scaling expected;
  } cases[] = {
      {640, 480, Scaling::integer},    {1280, 1024, Scaling::integer},  // the whole 4:3 height
      {1920, 1080, Scaling::integer},  // 960 of 1080 rows: 89%
      {2560, 1440, Scaling::integer},  {3840, 2160, Scaling::integer},
      {1366, 768, Scaling::sharp},     // 480 of 768: 63%
      {1600, 900, Scaling::sharp},     {320, 240, Scaling::sharp},      // below 1x
      {1600, 1129, Scaling::integer},  // 960 of 1128: just above 85%
      {1600, 1131, Scaling::sharp},    // 960 of 1131: just below
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::defaultScaling(c.width, c.height), c.expected) << c.width << " x " << c.height;
  }
}

TEST(OutputToScreen, ThroughAPlacementAsThroughItsViewport) {
  const Placement sharp = host::place(Scaling::sharp, 1920, 1080);  // 1440 x 1080 at (240, 0)
  struct Case {
    int x, y, screenX, screenY;
  } cases[] = {
      {240, 0, 0, 0}, {242, 1, 0, 0}, {243, 3, 1, 1}, {1679, 1079, 639, 479}, {0, 0, 0, 0}, {1919, 540, 639, 240},
  };
  for (const Case& c : cases) {
    const host::ScreenPoint p = host::outputToScreen(sharp, c.x, c.y);
    EXPECT_EQ(p.x, c.screenX) << c.x << ", " << c.y;
    EXPECT_EQ(p.y, c.screenY) << c.x << ", " << c.y;
  }
}

TEST(PictureToScreen, FractionsOfAShownPictureRoundDown) {
  struct Case {
    double x, y, width, height;
    int screenX, screenY;
  } cases[] = {
      {0, 0, 640, 480, 0, 0},           {639.5, 479.5, 640, 480, 639, 479},
      {400, 300, 800, 600, 320, 240},   {-3, -3, 800, 600, 0, 0},           // outside: the nearest edge
      {1000, 1000, 800, 600, 639, 479}, {100, 75, 533.33, 400, 120, 90},    // CSS pixels at a fractional ratio
      {5, 5, 0, 0, 639, 479},           // a picture of no size counts as 1 x 1
  };
  for (const Case& c : cases) {
    const host::ScreenPoint p = host::pictureToScreen(c.x, c.y, c.width, c.height);
    EXPECT_EQ(p.x, c.screenX) << c.x << ", " << c.y << " of " << c.width << " x " << c.height;
    EXPECT_EQ(p.y, c.screenY) << c.x << ", " << c.y << " of " << c.width << " x " << c.height;
  }
}

}  // namespace
