// What the platform's own files share with one another; not for the modules.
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
void setDacEntry(int index, DacColour colour);

// Video memory as pixels: the VGA's four planes of 64 KiB, one attribute per
// pixel, 640 pixels a row: rows 0..818 whole and 128 pixels of row 819.
inline constexpr int32_t kVideoPixels = 65536 * 8;
uint8_t* videoMemory();
void clearVideoMemory();

// The text layer (textscreen.cpp): the mode just changed.
void textModeEntered(int16_t mode);

// DAC and CRT controller ports.
void dacPortOut(int port, uint8_t value);
uint8_t dacPortIn(int port);
void crtcPortOut(int port, uint8_t value);
uint8_t crtcPortIn(int port);

// The mouse driver, interrupt 33h.
void mouseInterrupt(RegisterBlock& regs);

}  // namespace platform::internal

namespace platform::internal {

// The text cursor for the line editor of inputNumber (textscreen.cpp): the
// character is drawn at the cursor without tracing; the eraser moves back one
// cell and blanks it.
void echoCharacter(uint8_t character);
void eraseBackward();
int cursorColumnIndex();  // 0-based
int textColumnsLeft();    // cells from the cursor to the end of the row

}  // namespace platform::internal

namespace platform::internal {
// Moves the text cursor to the start of the next line, without a trace.
void lineEnd();
}  // namespace platform::internal
