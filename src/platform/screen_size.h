// The screen's sizes, which the drawing interface (screen.h) and the
// display door (display.h) share: mode 12's 640 x 480 pixels in rows of 80
// bytes, and the text cells of mode 0 (80 x 25) and of mode 12 (80 x 30).
#pragma once

namespace platform {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;
inline constexpr int kBytesPerRow = 80;
inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;           // mode 0
inline constexpr int kGraphicsTextRows = 30;   // mode 12, 8 x 16 cells

}  // namespace platform
