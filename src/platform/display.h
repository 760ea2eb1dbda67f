// The display door: all that a host reads from the emulated PC and feeds
// into it. The other half of the contract is host.h (included here): the
// calls the machine makes into its host when time must pass or a key is
// wanted, and the run of the program. A host includes nothing else of the
// platform but error.h (ProgramEnd), pc.h (the machine's settings) and
// cp437.h (the code page); the drawing interface stays the program's
// (tests/host/door_check.cmake fails the build's tests otherwise).
//
// A host presents a frame only when displayChanges() moved since its last
// frame; it never copies or compares video memory to find out. Everything
// here reads or feeds the machine's state at the moment of the call; nothing
// keeps a reference into the machine. Nothing here fails, but a text cell
// asked for outside the screen raises std::out_of_range.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"
#include "platform/screen_size.h"

namespace platform {

// ---- What the display shows --------------------------------------------------

// Bumped by every platform call that writes video memory, the DAC, the CRT
// controller or the text screen (once a call, whether or not a pixel moved)
// and by a mode set. Hosts read it whenever they might present a frame.
uint64_t displayChanges();

// The mode the display is in: 12 (graphics) or 0 (text).
int16_t screenMode();

// The picture the display shows now: 640 x 480 attributes in mode 12 (video
// memory from the display start, wrapping at 64 KiB), 640 x 400 in mode 0
// (the text cells through the 8 x 16 text font). Read by a host when it
// presents, records or snapshots a frame.
struct Frame {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // attributes 0..15, row by row
};
Frame currentFrame();

struct Rgb {
  uint8_t red, green, blue;
};

// A 6-bit DAC component as 8 bits: (v * 255 + 31) / 63.
constexpr uint8_t dacTo8Bit(uint8_t v) { return static_cast<uint8_t>((v * 255 + 31) / 63); }

// The colours attributes 0..15 show now (DAC entries 0..15 as 8 bits), read
// with currentFrame.
std::array<Rgb, 16> shownColours();

// The text cells, for hosts that show the screen as text: the cells of the
// screen (mode 0: 80 x 25, mode 12: 80 x 30) as UTF-8 lines, trailing blanks
// removed; and a mode 0 cell's character and attribute byte (foreground +
// 16 * background), rows and columns from 0.
std::vector<std::string> textLines();
uint8_t textCellCharacter(int row, int column);
uint8_t textCellAttribute(int row, int column);

// The text font's glyph for a code page 437 byte: its 16 rows, top first,
// one byte a row, bit 7 leftmost. For a host that writes words of its own
// over the picture in the machine's own letters.
std::array<uint8_t, 16> textFontGlyph(uint8_t character);

// ---- Keys --------------------------------------------------------------------

// A key as the keyboard buffer holds it: the character byte and the PC scan
// code; character 0 marks an extended key, which reaches the program as 0
// and the scan code.
struct PcKey {
  uint8_t character;
  uint8_t scanCode;
  bool operator==(const PcKey&) const = default;
};

// Called by a host when a key is typed, any time before or during a key
// wait. Puts the key into the 15-key buffer; a full buffer drops it and
// returns false.
bool pushKey(uint8_t character, uint8_t scanCode = 0);

// The PC keyboard's named keys (keyboard.cpp holds the one table): "Enter",
// "Esc", "Backspace", "Tab", "Space", "Up", "Down", "Left", "Right", "Home",
// "End", "PgUp", "PgDn", "Ins", "Del", "F1".."F10"; with a modifier where the
// PC gives the key its own code: "Shift+Tab", "Ctrl+Enter",
// "Ctrl+Backspace", "Shift+F1", "Ctrl+F1", "Alt+F1" .. "Alt+F10". Nothing
// for any other name. Hosts map their own keys through it.
std::optional<PcKey> namedKey(std::string_view name);

// Whether the keyboard buffer is empty: a host asked for input
// (Host::keyboardEmpty) hands over keys only when it still is.
bool keyBufferEmpty();

// What the program reads the keyboard for while the host is asked for input
// (Host::keyboardEmpty): a look that goes on without a key when there is
// none (its own loop may make it a wait), a wait for one key, or the line
// of a number input (its prompt's entry, key by key). None at any other
// time.
enum class KeyboardRead { none, look, key, number };
KeyboardRead keyboardRead();

// How the prompt reads the line typed at it: the number it takes (an empty
// or all-blank line is 0; a fraction is rounded half to even), or nothing
// when it asks again (not one number, or outside -32768..32767). And whether
// a text is one decimal number as the prompt reads it (blanks around it, a
// sign, a fraction, an exponent; an empty text is none), whatever its size.
// For hosts that follow what the user types.
std::optional<int16_t> promptEntryValue(std::string_view line);
bool isOneNumber(std::string_view text);

// The scan code of a typed character byte on a US keyboard (0 when it has
// none), for hosts that receive keys as text.
uint8_t scanCodeFor(uint8_t character);

// ---- Messages -----------------------------------------------------------------

// Prints `text` (code page 437) on the emulated screen at the cursor in the
// text colours, then ends the line: a host's own message on the screen, as
// the one after a run-time error.
void printMessageLine(std::string_view text);

// ---- The mouse ---------------------------------------------------------------

// Called by a host when its pointer moves (position in screen pixels) or a
// button changes (the driver's bit mask: 1 left, 2 right). The driver clamps
// the position to its ranges.
void moveMouse(int x, int y);
void setMouseButtons(int buttons);
inline constexpr int kLeftButton = 1;
inline constexpr int kRightButton = 2;

// What the mouse driver shows: read by a host that draws the pointer.
struct MouseState {
  bool installed;
  int x, y, buttons;
  bool pointerShown;  // the driver's visibility count is at 0
};
MouseState mouseState();

}  // namespace platform
