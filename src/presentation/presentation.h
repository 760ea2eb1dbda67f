// Presentation: the intro, the system probes and the closing screen.
//
// (stub: the intro and the closing screen join with their own change)
#pragma once

#include <cstdint>
#include <string>

namespace presentation {

void playIntro();
// Ends the program; never returns.
[[noreturn]] void showClosingScreen();

// ---- The system probes (probes.cpp) ----------------------------------------
// They ask DOS, the video BIOS and the mouse driver through the main module's
// one pair of register blocks; they change nothing on the machine.

// The DOS version (interrupt 21h, AX 3000h) as major + minor / 100.
double getDosVersion();

// "MDA", "CGA", "EGA", "PGA", "VGA" or the empty text: the display
// combination code when the video BIOS offers it, else the EGA information
// service, else the current video mode (7: "MDA", any other: "CGA").
std::string detectVideoAdapter();

// The panel's mouse line from what resetMouse gave: "disabled" when present
// is 0, else the button count's number text and " button mouse enabled".
std::string mouseText(int16_t present, int16_t buttons);

// A number as the panel shows it: no blanks, a minus sign when negative, at
// most two decimals (rounded), no trailing zeros, no point when whole
// (6.22, 5, 3.3, -1).
std::string numberText(double value);

}  // namespace presentation
