// The PC beneath the program: software interrupts and I/O ports.
//
// Interrupts answered (anything else returns the registers unchanged):
//   21h AX=3000h         DOS version: AL major, AH minor (settings.dosMajor/Minor)
//   10h AX=1A00h         display combination: AL=1Ah, BL=code (when supported)
//   10h AH=12h BL=10h    EGA information: BL=03h (when an EGA answers)
//   10h AH=0Fh           AL current video mode, AH 80 columns, BH page 0
//   15h AH=86h           wait CX:DX microseconds on the machine's clock
//   33h AX=0,1,2,3,4,7,8 the mouse driver (when installed)
// Ports: 3C7h/3C8h/3C9h the DAC (dac.cpp), 3D4h/3D5h the CRT controller
// (crtc.cpp), 3DAh input status (retrace bit toggles on every read).
#pragma once

#include <cstdint>

namespace platform {

// AX, BX, CX, DX, BP, SI, DI, FLAGS, DS, ES.
struct RegisterBlock {
  int16_t ax = 0, bx = 0, cx = 0, dx = 0, bp = 0, si = 0, di = 0, flags = 0, ds = 0, es = 0;
};

// Loads the registers from `in` (FLAGS masked with 0FD5h), raises interrupt
// `number` and stores all ten registers into `out`. A number outside 0..255
// makes no call and sets `number` to -1.
void callInterrupt(int16_t& number, const RegisterBlock& in, RegisterBlock& out);

void portOut(int16_t port, int16_t byte);  // the low 8 bits of byte are written
int16_t portIn(int16_t port);              // 0..255

// What the BIOS, DOS and the mouse driver answer. Set before the program runs.
struct MachineSettings {
  int dosMajor = 6;
  int dosMinor = 22;
  bool displayCombination = true;  // service 1Ah supported
  int displayCode = 0x08;          // its active display code
  bool egaAnswers = false;         // service 12h answers (used when 1Ah is not)
  int reportedMode = -1;           // service 0Fh's mode; -1: the current mode
  int mouseButtons = 0;            // 0: no mouse driver
};
void configureMachine(const MachineSettings& settings);
const MachineSettings& machineSettings();

// ---- The hardware's state, for tests and tools ------------------------------
// (Hosts read the display through display.h.)

struct DacColour {
  uint8_t red, green, blue;  // 0..63
};
DacColour dacEntry(int index);  // 0..255

// The CRT controller's display start address (registers 0Ch/0Dh).
uint16_t displayStart();

}  // namespace platform
