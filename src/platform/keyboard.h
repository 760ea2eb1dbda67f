// The keyboard: a BIOS-style buffer of 15 keys.
//
// A key is its character byte, or 0 and the PC scan code for an extended key.
// When the program reads an empty buffer the host is asked for input first
// (host.h): the window host sleeps until the next event or frame, the headless
// host types the next key of its script.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

inline constexpr int kKeyBufferSize = 15;

// Hosts put keys in with pushKey (display.h).
bool keyBufferEmpty();

// The empty text, or the waiting key (one byte, or 0 and the scan code).
std::string readKey();

// Waits for one key and consumes it.
std::string waitKey();

// Shows the prompt and "? ", reads a line with echo (Backspace edits, Enter
// ends). An empty entry is 0; a fraction is rounded half to even. An entry
// that is not one number shows "Redo from start" and asks again; one outside
// -32768..32767 shows "Overflow" first.
int16_t inputNumber(std::string_view prompt);

}  // namespace platform
