// The emulated PC: everything the program's modules may use.
//
// One machine, whose state lives in this module: video memory and drawing
// (screen.h), the VGA DAC and CRT controller and the BIOS, DOS and mouse
// driver services (pc.h), the keyboard (keyboard.h), numbered files (files.h),
// the time of day (clock.h), arrays with inclusive bounds (array.h), the
// 16-bit integer rules (integer.h) and run-time errors (error.h). Hosts see
// the machine through the display door instead (display.h, host.h); code
// page 437 (cp437.h) serves both sides.
#pragma once

#include "platform/array.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/integer.h"
#include "platform/keyboard.h"
#include "platform/pc.h"
#include "platform/screen.h"
