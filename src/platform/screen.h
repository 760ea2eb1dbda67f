// The screen: display modes, video memory, drawing and text output.
//
// Mode 12 is 640 x 480 in 16 attributes. Video memory is the VGA's 64 KiB per
// plane: 80 bytes a pixel row, so rows 0..818 exist, and rows 480 and up are
// what the display start address (crtc.cpp) can scroll into view. Every
// drawing operation clips to 640 x 480; attribute n shows DAC entry n.
// Mode 0 is an 80 x 25 text screen of (character, attribute) cells.
//
// Colours: above 15 draw 15; negative colours draw nothing. Coordinates
// outside the screen are skipped, never an error, except where stated.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/screen_size.h"

namespace platform {

// 12: the graphics mode; 0: the text mode. Entering a mode clears its memory,
// sets the display start to 0, loads the standard 16 colours into DAC entries
// 0..15 and homes the cursor. Setting the current mode again changes nothing.
// Any other mode raises "Illegal function call".
void setScreenMode(int16_t mode);
int16_t screenMode();

// Video memory as the drawing leaves it, read-only: one attribute a pixel,
// 640 pixels a row from row 0 (not from the display start), rows 0..818.
// For tools that compare what was drawn; valid for the machine's life.
const uint8_t* drawnPixels();

// All blank (attribute 0), cursor home.
void clearScreen();

// Text colours for printText. The one-argument form keeps the background.
void setTextColor(int16_t foreground);
void setTextColor(int16_t foreground, int16_t background);

// 1-based row and column; outside the screen raises "Illegal function call".
void locateCursor(int16_t row, int16_t column);

// Prints bytes (code page 437) at the cursor in the text colours and, with
// lineEnd, moves to the start of the next line. A line that reaches the last
// column wraps; passing the last row scrolls the screen up one text row. In
// mode 12 each cell is painted whole: glyph pixels in the foreground colour,
// the rest in the background colour.
void printText(std::string_view text, bool lineEnd);

// DAC entry `attribute` (0..15) := colour = red + 256 * green + 65536 * blue,
// each 0..63. Other values raise "Illegal function call".
void setPaletteEntry(int16_t attribute, int32_t colour);

// The line pixel rule: if x1 > x2 the ends are swapped (equal x: the given
// order). dx = x2 - x1, ady = |y2 - y1|, sy = +1 if y2 >= y1 else -1,
// n = max(dx, ady); pixels i = 0..n. If dx >= ady, pixel i is
// (x1 + i, y1 + sy * floor((2 i ady + dx) / (2 dx))) (dx = 0: one pixel);
// else (x1 + floor((2 i dx + ady) / (2 ady)), y1 + sy * i).
// Pixel i is set only where mask bit 15 - (i mod 16) is 1; pixels off screen
// are skipped but still use their bit.
void drawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour, uint16_t mask = 0xFFFF);

// A point of the screen.
struct ScreenPoint {
  int16_t x, y;
};

// The closed outline through up to four corners: solid lines (drawLine) from
// each corner to the next and from the last back to the first. More corners
// raise "Illegal function call".
void drawOutline(std::span<const ScreenPoint> corners, int16_t colour);

// The last outline drawn, drawn again in `colour`: the same pixels as
// drawOutline with the same corners, without walking its lines again.
void redrawOutline(int16_t colour);

// Filled rectangle, both corners included, in any corner order; clipped.
void fillBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);

// The seed is rounded half to even; off screen or on a border pixel: nothing.
// A run is a maximal horizontal segment of a row with no border pixel; runs
// in adjacent rows sharing a column are neighbours. The seed's run is painted
// and spreads; every other run reached is painted and spreads only if
// painting it changed at least one pixel.
void floodFill(double x, double y, int16_t paint, int16_t border);

void setPixel(int16_t x, int16_t y, int16_t colour);
// The attribute 0..15 of a screen pixel, or -1 outside 640 x 480.
int16_t getPixel(int16_t x, int16_t y);

// The pixel actions of putBlock.
enum class PutAction { copy, inverseCopy, andWith, orWith, xorWith };

// The block layout in a 16-bit array (little-endian bytes from element
// `start`): width in pixels, height in rows, then per row four plane rows
// (plane 0 first) of ceil(width / 8) bytes, most significant bit leftmost.
//
// captureBlock writes the block of the rectangle spanning both corners;
// pixels outside the screen read as 0. An array too small for the block
// raises "Illegal function call".
void captureBlock(int16_t x1, int16_t y1, int16_t x2, int16_t y2, std::span<int16_t> array, size_t start);

// Draws the block starting at element `start` with its upper-left corner at
// (x, y). A block whose data lies beyond the array, or whose lower-right pixel
// lies outside the screen, raises "Illegal function call".
void putBlock(int16_t x, int16_t y, std::span<const int16_t> array, size_t start, PutAction action);

// Bytes of block layout for a width x height block.
size_t blockBytes(int32_t width, int32_t height);

// ---- For tests and tools -------------------------------------------------

// Raw video memory pixel (any row 0..818), for tests and tools.
uint8_t videoPixel(int32_t x, int32_t y);

}  // namespace platform
