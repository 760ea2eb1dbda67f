// The emulated PC: everything the program's modules may use.
//
// One machine, whose state lives in this module: video memory and drawing
// (screen.h), the VGA DAC and CRT controller and the BIOS, DOS and mouse
// driver services (pc.h), the keyboard (keyboard.h), numbered files (files.h),
// arrays with inclusive bounds (array.h), the 16-bit integer rules
// (integer.h) and run-time errors (error.h). Hosts and tools also use host.h,
// png.h and cp437.h.
#pragma once

#include "platform/array.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/integer.h"
#include "platform/keyboard.h"
#include "platform/pc.h"
#include "platform/screen.h"
