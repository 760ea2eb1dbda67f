// The module MOUSE (mouse.h) over interrupt 33h: one register pair for the
// module, each service one call. Without a driver the calls do nothing, so
// nothing here fails.
#include "mouse/mouse.h"

#include "platform/platform.h"

namespace mouse {
namespace {

constexpr int16_t kMouseInterrupt = 0x33;

// Shared by every call. BX, BP, SI, DI, FLAGS, DS and ES of the input block
// are never written and stay 0; CX and DX keep the last range call's limits.
platform::RegisterBlock mouseRegsIn;
platform::RegisterBlock mouseRegsOut;

void callDriver(int16_t function) {
  mouseRegsIn.ax = function;
  int16_t number = kMouseInterrupt;
  platform::callInterrupt(number, mouseRegsIn, mouseRegsOut);
}

void setRange(int16_t function, int16_t minimum, int16_t maximum) {
  mouseRegsIn.cx = minimum;
  mouseRegsIn.dx = maximum;
  callDriver(function);
}

}  // namespace

void resetMouse(int16_t& present, int16_t& buttons) {
  callDriver(0);
  present = mouseRegsOut.ax;
  buttons = mouseRegsOut.bx;
}

void hideMousePointer() { callDriver(2); }

void showMousePointer() { callDriver(1); }

void readMouse(int16_t& buttons, int16_t& x, int16_t& y) {
  callDriver(3);
  buttons = mouseRegsOut.bx;
  x = mouseRegsOut.cx;
  y = mouseRegsOut.dx;
}

void waitMouseRelease() {
  int16_t buttons = 0;
  int16_t x = 0;
  int16_t y = 0;
  do {
    readMouse(buttons, x, y);
  } while (buttons != 0);
}

void setMouseXRange(int16_t minimum, int16_t maximum) { setRange(7, minimum, maximum); }

void setMouseYRange(int16_t minimum, int16_t maximum) { setRange(8, minimum, maximum); }

void setMouseArea(int16_t x, int16_t y, int16_t width, int16_t height) {
  setMouseXRange(x, platform::add16(x, width));
  setMouseYRange(y, platform::add16(y, height));
}

int16_t mouseInArea(int16_t x, int16_t y, int16_t width, int16_t height) {
  int16_t result = 0;
  int16_t buttons = 0;
  int16_t px = 0;
  int16_t py = 0;
  readMouse(buttons, px, py);
  if (x <= px && px <= platform::add16(x, width) && y <= py && py <= platform::add16(y, height)) {
    result = 1;
  }
  return result;
}

}  // namespace mouse
