// The software interrupts and I/O ports the program reaches directly, with
// substitute answers for the BIOS, DOS and the mouse driver:
//   10h  video BIOS: 0Fh current mode, 12h/BL=10h EGA information,
//        1Ah display combination code
//   15h  86h wait CX:DX microseconds (on the machine's clock)
//   21h  30h DOS version
//   33h  mouse driver: 0 reset, 1 show, 2 hide, 3 position and buttons,
//        4 set position, 7 and 8 horizontal and vertical ranges
// A service the machine does not know returns the registers unchanged.
#include <algorithm>
#include <cstdio>

#include "platform/display.h"
#include "platform/host.h"
#include "platform/internal.h"
#include "platform/pc.h"
#include "platform/screen.h"

namespace platform {
namespace {

MachineSettings settings;

uint8_t low(int16_t word) { return static_cast<uint8_t>(word & 0xFF); }
uint8_t high(int16_t word) { return static_cast<uint8_t>((word >> 8) & 0xFF); }
int16_t makeWord(uint8_t highByte, uint8_t lowByte) { return static_cast<int16_t>((highByte << 8) | lowByte); }

// The BIOS mode number of the machine's display modes.
int biosMode(int16_t mode) { return mode == 12 ? 0x12 : 0x03; }

void videoBios(RegisterBlock& r) {
  switch (high(r.ax)) {
    case 0x0F:
      r.ax = makeWord(80, static_cast<uint8_t>(settings.reportedMode >= 0 ? settings.reportedMode
                                                                          : biosMode(screenMode())));
      r.bx = makeWord(0, low(r.bx));
      break;
    case 0x12:
      if (low(r.bx) == 0x10 && (settings.egaAnswers || settings.displayCombination)) {
        r.bx = makeWord(0, 3);  // colour monitor, 256 KiB
        r.cx = 0x0009;
      }
      break;
    case 0x1A:
      if (low(r.ax) == 0 && settings.displayCombination) {
        r.ax = makeWord(high(r.ax), 0x1A);
        r.bx = makeWord(0, static_cast<uint8_t>(settings.displayCode));
      }
      break;
    default:
      break;
  }
}

void systemBios(RegisterBlock& r) {
  if (high(r.ax) != 0x86) return;
  const uint32_t micros = (uint32_t{static_cast<uint16_t>(r.cx)} << 16) | static_cast<uint16_t>(r.dx);
  if (tracing()) trace("wait " + std::to_string(micros));
  waitOnClock(micros);
  r.ax = makeWord(0, low(r.ax));
  r.flags = static_cast<int16_t>(r.flags & ~1);
}

void dos(RegisterBlock& r) {
  if (high(r.ax) != 0x30) return;
  r.ax = makeWord(static_cast<uint8_t>(settings.dosMinor), static_cast<uint8_t>(settings.dosMajor));
  r.bx = 0;
  r.cx = 0;
}

std::string hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

}  // namespace

void configureMachine(const MachineSettings& s) {
  settings = s;
  internal::resetMouseDriver();
}

const MachineSettings& machineSettings() { return settings; }

void callInterrupt(int16_t& number, const RegisterBlock& in, RegisterBlock& out) {
  if (number < 0 || number > 255) {
    number = -1;
    return;
  }
  if (tracing()) {
    trace("int " + hex(static_cast<unsigned>(number), 2) + " ax=" + hex(static_cast<uint16_t>(in.ax), 4) +
          " bx=" + hex(static_cast<uint16_t>(in.bx), 4) + " cx=" + hex(static_cast<uint16_t>(in.cx), 4) +
          " dx=" + hex(static_cast<uint16_t>(in.dx), 4));
  }
  RegisterBlock r = in;
  r.flags = static_cast<int16_t>(in.flags & 0x0FD5);
  switch (number) {
    case 0x10: videoBios(r); break;
    case 0x15: systemBios(r); break;
    case 0x21: dos(r); break;
    case 0x33: internal::mouseInterrupt(r); break;
    default: break;
  }
  out = r;
}

namespace {

// Out of line, so that a port access that is not traced builds no frame for
// the strings: a fade makes some 3,000 of them.
[[gnu::noinline, gnu::cold]] void tracePort(const char* direction, int port, uint8_t value) {
  trace(direction + hex(static_cast<unsigned>(port), 3) + " " + hex(value, 2));
}

}  // namespace

void portOut(int16_t port, int16_t byte) {
  const auto value = static_cast<uint8_t>(byte & 0xFF);
  const int p = static_cast<uint16_t>(port);
  if (tracing()) tracePort("out ", p, value);
  if (p >= 0x3C7 && p <= 0x3C9) {
    internal::dacPortOut(p, value);
  } else if (p == 0x3D4 || p == 0x3D5) {
    internal::crtcPortOut(p, value);
  }
}

int16_t portIn(int16_t port) {
  const int p = static_cast<uint16_t>(port);
  uint8_t value = 0;
  if (p >= 0x3C7 && p <= 0x3C9) {
    value = internal::dacPortIn(p);
  } else if (p == 0x3D4 || p == 0x3D5 || p == 0x3DA) {
    value = internal::crtcPortIn(p);
  }
  if (tracing()) tracePort("in ", p, value);
  return value;
}

// ---- The mouse driver --------------------------------------------------------

namespace {

struct MouseDriver {
  int x = 320, y = 240;
  int buttons = 0;
  int visibility = -1;  // the pointer shows at 0
  int minX = 0, maxX = kScreenWidth - 1, minY = 0, maxY = kScreenHeight - 1;
};
MouseDriver mouse;

void clampMouse() {
  mouse.x = std::clamp(mouse.x, mouse.minX, mouse.maxX);
  mouse.y = std::clamp(mouse.y, mouse.minY, mouse.maxY);
}

}  // namespace

namespace internal {

void resetMouseDriver() { mouse = MouseDriver{}; }

void mouseInterrupt(RegisterBlock& r) {
  if (settings.mouseButtons <= 0) return;
  host().poll();
  switch (r.ax) {
    case 0: {
      const int buttons = mouse.buttons;
      mouse = MouseDriver{};
      mouse.buttons = buttons;
      r.ax = -1;
      r.bx = static_cast<int16_t>(settings.mouseButtons);
      break;
    }
    case 1:
      if (mouse.visibility < 0) ++mouse.visibility;
      break;
    case 2:
      --mouse.visibility;
      break;
    case 3:
      // A program polls this in a loop; a millisecond a reading keeps the
      // loop from spinning a core, and lets the virtual clock move.
      host().sleepUntil(host().now() + 1000);
      r.bx = static_cast<int16_t>(mouse.buttons);
      r.cx = static_cast<int16_t>(mouse.x);
      r.dx = static_cast<int16_t>(mouse.y);
      break;
    case 4:
      mouse.x = r.cx;
      mouse.y = r.dx;
      clampMouse();
      break;
    case 7:
      mouse.minX = std::min(r.cx, r.dx);
      mouse.maxX = std::max(r.cx, r.dx);
      clampMouse();
      break;
    case 8:
      mouse.minY = std::min(r.cx, r.dx);
      mouse.maxY = std::max(r.cx, r.dx);
      clampMouse();
      break;
    default:
      break;
  }
}

}  // namespace internal

void moveMouse(int x, int y) {
  mouse.x = x;
  mouse.y = y;
  clampMouse();
}

void setMouseButtons(int buttons) { mouse.buttons = buttons; }

MouseState mouseState() {
  return {settings.mouseButtons > 0, mouse.x, mouse.y, mouse.buttons, mouse.visibility >= 0};
}

}  // namespace platform
