// SPRITE: screen blocks of the 640 x 480 graphics mode, memory-image files,
// text sprite files and the dissolve drawing.
//
// What callers may rely on:
// - A block in a BlockArray is the platform's block layout (screen.h): width,
//   height, then per row four plane rows of ceil(width / 8) bytes.
// - Action codes 1..5 draw with copy, inverse copy, and, or, xor; any other
//   code draws nothing and is no error.
// - No load writes beyond its array and no draw reads beyond it: a file that
//   does not fit raises "Subscript out of range", a block whose width and
//   height claim more than its array holds raises "Illegal function call".
// - saveBlockFile writes the block of (width + 1) x (height + 1) pixels and 4
//   spare bytes of 0; pixels off the screen are captured as 0. Rectangles
//   needing more than 32767 elements raise "Subscript out of range".
// - Text sprites: saveTextSprite writes (w + 1) x (h + 1) pixels for w and h;
//   loadTextSprite reads h rows of them back, and dissolveTextSprite draws
//   w x h pixels (nothing for a w or h of 0 or less, still with its 25
//   waits): the rectangle's last row and last column are left out.
//   saveTextSprite and loadTextSprite leave file number 1 open;
//   saveTextSprite has flushed all it wrote.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/array.h"

namespace sprite {

// 16-bit words, indices from 0, little-endian bytes.
using BlockArray = platform::Array<int16_t>;

// Indices (0..n, 0..m), the first varying fastest: block k occupies the
// contiguous elements (0, k) .. (n, k).
struct BlockTable {
  BlockTable(int32_t n, int32_t m);
  // "Subscript out of range" outside the bounds.
  int16_t& operator()(int32_t i, int32_t k);
  int32_t n = 0;
  int32_t m = 0;
  platform::Array<int16_t> elements;  // in storage order
};

// ---- Binary blocks and memory-image files ----------------------------------

// Loads a memory-image file into an array sized from the file's length
// (rounded up for an odd data length) and draws it at (x, y) with `action`.
// Uses file number 1 and leaves it closed.
void showBlockFile(int16_t x, int16_t y, std::string_view name, int16_t action);

// Captures the rectangle (x, y)..(x + width, y + height) and saves it with
// its 4 spare bytes as the memory-image file `name`.
void saveBlockFile(int16_t x, int16_t y, int16_t width, int16_t height, std::string_view name);

// Load a memory-image file from element 0, or (0, 0).
void loadBlockArray(std::string_view name, BlockArray& array);
void loadBlockTable(std::string_view name, BlockTable& table);

// Draws block k of the table at (x, y); actions outside 1..5 draw nothing.
void putTableBlock(int16_t x, int16_t y, int16_t k, const BlockTable& table, int16_t action);

// ---- Text sprites -----------------------------------------------------------

// Entry 0 the width text, entry 1 the height text, entries 2.. the pixel rows
// (one character per pixel, colour + 100). For a height h the caller provides
// entries 0..h + 1.
using TextSpriteLines = platform::Array<std::string>;

// Writes the text sprite file of (x, y)..(x + w, y + h) on file number 1.
void saveTextSprite(int16_t x, int16_t y, int16_t w, int16_t h, std::string_view name);

// Reads a text sprite file on file number 1; a file whose header line is not
// the sprite header leaves `lines` as it was.
void loadTextSprite(std::string_view name, TextSpriteLines& lines);

// Draws the sprite with its upper-left corner at (x, y) in 25 passes, one
// position of each 5 x 5 cell a pass, waiting `delay` microseconds after
// every pass.
void dissolveTextSprite(int16_t x, int16_t y, const TextSpriteLines& lines, int16_t delay);

}  // namespace sprite
