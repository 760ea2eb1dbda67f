// What the platform's own files share with one another; included by
// src/platform/*.cpp only, never by the modules, the hosts or the tools.
#pragma once

#include <cstdint>

#include "platform/pc.h"

namespace platform::internal {

// Power-on state of each block.
void resetVideo();
void resetText();
void resetDac();
void resetCrtc();
void resetKeyboard();
void resetMouseDriver();

// The standard 16 colours into DAC entries 0..15 (a mode set).
void loadStandardColours();

// Video memory as pixels: the VGA's four planes of 64 KiB, one attribute per
// pixel, 640 pixels a row: rows 0..818 whole and 128 pixels of row 819.
inline constexpr int32_t kVideoPixels = 65536 * 8;
uint8_t* videoMemory();
void clearVideoMemory();
// The 640 x 480 screen was just set to `value` throughout (video.cpp); called
// after the write, by whoever wrote it.
void screenSetWhole(uint8_t value);
// A text call (one displayChanged() of its own) painted cells only in these
// attributes (bit a for attribute a) and moved nothing else: the screen set
// whole still holds nothing but its attribute and these (video.cpp). Every
// text call that moves the count says so, whatever mode it runs in.
void textCellsPainted(uint16_t attributes);

// The counts of changes to what the display shows (displayChanges()), and
// of those that may have written video memory. Inline: every drawing call
// moves them.
struct ChangeCounts {
  uint64_t all = 0;
  uint64_t memory = 0;
};
inline ChangeCounts changeCounts;

// What the display shows changed: called once by each call that may write
// video memory (drawing, text in mode 12, a clear).
inline void displayChanged() {
  ++changeCounts.all;
  ++changeCounts.memory;
}
// The same for a call that changes what the display shows but never writes
// video memory: the DAC, the CRT controller, a mode's fresh text cells.
inline void displayChangedElsewhere() { ++changeCounts.all; }
// How many displayChanged() calls there were: while it stands still, video
// memory holds what it held.
inline uint64_t videoMemoryChanges() { return changeCounts.memory; }

// The text layer (textscreen.cpp): the mode just changed.
void textModeEntered(int16_t mode);
// The 16 rows of the text font's glyph for a character, bit 7 leftmost.
const uint8_t* textGlyph(uint8_t character);

// The text cursor for the line editor of inputNumber (textscreen.cpp): the
// character is drawn at the cursor without tracing; the eraser moves back one
// cell and blanks it; lineEnd moves to the start of the next line, without a
// trace.
void echoCharacter(uint8_t character);
void eraseBackward();
void lineEnd();
int cursorColumnIndex();  // 0-based
int textColumnsLeft();    // cells from the cursor to the end of the row

// DAC and CRT controller ports.
void dacPortOut(int port, uint8_t value);
uint8_t dacPortIn(int port);
void crtcPortOut(int port, uint8_t value);
uint8_t crtcPortIn(int port);

// The mouse driver, interrupt 33h.
void mouseInterrupt(RegisterBlock& regs);

}  // namespace platform::internal
