// MOUSE: the mouse-driver services of interrupt 33h.
//
// A thin layer over the driver: reset and button count, show and hide the
// pointer, read position and buttons, wait for the buttons to be released,
// confine the pointer to a rectangle and test whether it lies in one.
// All numbers are signed 16-bit; sums such as x + width wrap. Without a
// driver every call is harmless: resetMouse gives present 0 and the others
// do nothing (readMouse then gives back what the driver left in the
// registers, which the callers must not rely on).
#pragma once

#include <cstdint>

namespace mouse {

// Driver function 0: present := AX (0: no driver), buttons := BX.
void resetMouse(int16_t& present, int16_t& buttons);

// Driver functions 2 and 1.
void hideMousePointer();
void showMousePointer();

// Driver function 3: the button word (0: none down) and the pointer position.
void readMouse(int16_t& buttons, int16_t& x, int16_t& y);

// Polls readMouse, at least once, until no button is down. No pause, no limit.
void waitMouseRelease();

// Driver functions 7 and 8: the pointer's column and row ranges.
void setMouseXRange(int16_t minimum, int16_t maximum);
void setMouseYRange(int16_t minimum, int16_t maximum);

// Confines the pointer to columns x..x + width and rows y..y + height
// (function 7, then function 8).
void setMouseArea(int16_t x, int16_t y, int16_t width, int16_t height);

// 1 when the pointer lies in columns x..x + width and rows y..y + height,
// all edges included, else 0; the buttons are ignored. Asks the driver once.
int16_t mouseInArea(int16_t x, int16_t y, int16_t width, int16_t height);

}  // namespace mouse
