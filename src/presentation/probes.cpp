// The system probes of the intro's information panel: the DOS version, the
// display adapter and the mouse driver, each asked through its interrupt and
// told as the panel's text. A service that does not answer passes the
// question on (display combination, then EGA, then the mode: MDA or CGA);
// no mouse driver reads "disabled". Nothing here fails.
#include "mouse/mouse.h"
#include "platform/platform.h"
#include "presentation/presentation.h"

namespace presentation {
namespace {

constexpr int16_t kDosInterrupt = 0x21;
constexpr int16_t kVideoInterrupt = 0x10;

// The main module's pair, shared by the probes. A field a probe does not set
// keeps what it last held; none of the services asked here reads it.
platform::RegisterBlock mainRegsIn;
platform::RegisterBlock mainRegsOut;

void callService(int16_t interrupt) {
  int16_t number = interrupt;
  platform::callInterrupt(number, mainRegsIn, mainRegsOut);
}

int lowByte(int16_t word) { return static_cast<uint16_t>(word) & 0xFF; }
int highByte(int16_t word) { return static_cast<uint16_t>(word) >> 8; }

std::string adapterOfDisplayCode(int code) {
  switch (code) {
    case 1: return "MDA";
    case 2: return "CGA";
    case 4:
    case 5: return "EGA";
    case 6: return "PGA";
    case 7:
    case 8: return "VGA";
    default: return "";
  }
}

}  // namespace

double getDosVersion() {
  mainRegsIn.ax = 0x3000;
  callService(kDosInterrupt);
  int major = lowByte(mainRegsOut.ax);
  int minor = highByte(mainRegsOut.ax);
  return major + minor / 100.0;
}

std::string detectVideoAdapter() {
  mainRegsIn.ax = 0x1A00;
  callService(kVideoInterrupt);
  if (lowByte(mainRegsOut.ax) == 0x1A) return adapterOfDisplayCode(lowByte(mainRegsOut.bx));

  mainRegsIn.ax = 0x1200;
  mainRegsIn.bx = 0x0010;
  callService(kVideoInterrupt);
  if (lowByte(mainRegsOut.bx) != 0x10) return "EGA";

  mainRegsIn.ax = 0x0F00;
  callService(kVideoInterrupt);
  return lowByte(mainRegsOut.ax) == 7 ? "MDA" : "CGA";
}

std::string mouseText(int16_t present, int16_t buttons) {
  if (present == 0) return "disabled";
  return numberText(buttons) + " button mouse enabled";
}

std::string numberText(double value) {
  // In hundredths, so that 6.22 (held as 6.2199999...) shows as typed.
  int64_t hundredths = platform::roundHalfEven(value * 100.0);
  std::string text = hundredths < 0 ? "-" : "";
  uint64_t magnitude = static_cast<uint64_t>(hundredths);
  if (hundredths < 0) magnitude = 0 - magnitude;
  text += std::to_string(magnitude / 100);
  unsigned fraction = static_cast<unsigned>(magnitude % 100);
  if (fraction != 0) {
    text += '.';
    text += static_cast<char>('0' + fraction / 10);
    if (fraction % 10 != 0) text += static_cast<char>('0' + fraction % 10);
  }
  return text;
}

}  // namespace presentation
