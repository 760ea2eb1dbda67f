// The CRT controller: 3D4h selects a register, 3D5h reads or writes it.
// Registers 0Ch and 0Dh are the high and low byte of the display start
// address, in bytes of video memory (80 a pixel row in mode 12). The display
// shows 480 rows from there, wrapping at 64 KiB. 3DAh, the input status, is
// answered with the retrace bits toggling on every read.
#include <array>

#include "platform/internal.h"
#include "platform/pc.h"

namespace platform {
namespace {

std::array<uint8_t, 256> registers{};
uint8_t selected = 0;
uint8_t status = 0;

}  // namespace

namespace internal {

void resetCrtc() {
  displayChangedElsewhere();
  registers[0x0C] = 0;
  registers[0x0D] = 0;
}

void crtcPortOut(int port, uint8_t value) {
  if (port == 0x3D4) {
    selected = value;
  } else if (port == 0x3D5) {
    displayChangedElsewhere();
    registers[selected] = value;
  }
}

uint8_t crtcPortIn(int port) {
  if (port == 0x3D4) return selected;
  if (port == 0x3D5) return registers[selected];
  if (port == 0x3DA) {
    status ^= 0x09;
    return status;
  }
  return 0;
}

}  // namespace internal

uint16_t displayStart() { return static_cast<uint16_t>((registers[0x0C] << 8) | registers[0x0D]); }

}  // namespace platform
