// Text on the screen: the cursor, the text colours and printText, in the
// 80 x 25 text mode (cells of character and attribute) and in mode 12 (80 x 30
// cells of 8 x 16 pixels painted into video memory). The picture the hosts
// show is made in display.cpp.
//
// Mode 0 attributes are foreground + 16 * background (0..7), plus 128 for a
// foreground of 16..31 (blinking, shown steady). A line that fills its last
// column leaves the cursor pending there: the next character or line end
// moves on, so a full line followed by a line end uses one row, not two.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/cp437.h"
#include "platform/error.h"
#include "platform/host.h"
#include "platform/internal.h"
#include "platform/pc.h"
#include "platform/screen.h"

namespace platform {
namespace {

#include "platform/textfont.inc"

struct Cell {
  uint8_t character = ' ';
  uint8_t attribute = 0x07;
};

std::array<std::array<Cell, kTextColumns>, kGraphicsTextRows> cells;
int textMode = 0;
int cursorRow = 0, cursorColumn = 0;
bool pendingWrap = false;
int foreground = 7, background = 0;

int rows() { return textMode == 12 ? kGraphicsTextRows : kTextRows; }

uint8_t cellAttribute() {
  if (textMode == 12) return static_cast<uint8_t>(std::min(foreground, 15) | (std::min(background, 15) << 4));
  return static_cast<uint8_t>((foreground & 15) | ((background & 7) << 4) | ((foreground & 16) ? 0x80 : 0));
}

// For each glyph row byte, its eight pixels left to right as one word in
// memory order: 0xFF where the bit (bit 7 leftmost) is set, 0 where it is
// clear. Pixel b is the word's byte b, its lowest first on a little-endian
// machine.
static_assert(std::endian::native == std::endian::little, "the row masks are laid out little-endian");
constexpr std::array<uint64_t, 256> kRowMasks = [] {
  std::array<uint64_t, 256> masks{};
  for (int bits = 0; bits < 256; ++bits) {
    uint64_t mask = 0;
    for (int b = 0; b < 8; ++b) mask |= (bits & (0x80 >> b)) ? uint64_t{0xFF} << (8 * b) : 0;
    masks[bits] = mask;
  }
  return masks;
}();

// The attributes the current text call has painted cells in, bit a for
// attribute a.
uint16_t paintedAttributes = 0;

// One text call that may write video memory: the count moves as it starts,
// and as it ends (or leaves by an error) the attributes it painted are told.
class TextCall {
 public:
  TextCall() { internal::displayChanged(); }
  ~TextCall() { internal::textCellsPainted(std::exchange(paintedAttributes, uint16_t{0})); }
  TextCall(const TextCall&) = delete;
  TextCall& operator=(const TextCall&) = delete;
};

// A row of a cell is written as one word, not pixel by pixel: the prompt and
// its echo paint a cell for every key.
void paintGraphicsCell(int row, int column, uint8_t character, uint8_t attribute) {
  paintedAttributes |= static_cast<uint16_t>((1u << (attribute & 15)) | (1u << (attribute >> 4)));
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  const uint64_t fg = kOnes * (attribute & 15), bg = kOnes * (attribute >> 4);
  uint8_t* memory = internal::videoMemory();
  for (int r = 0; r < 16; ++r) {
    const uint64_t mask = kRowMasks[kTextFont[character * 16 + r]];
    const uint64_t pixels = (fg & mask) | (bg & ~mask);
    std::memcpy(memory + static_cast<size_t>(row * 16 + r) * kScreenWidth + column * 8, &pixels, 8);
  }
}

void putCell(uint8_t character) {
  const uint8_t attribute = cellAttribute();
  cells[cursorRow][cursorColumn] = {character, attribute};
  if (textMode == 12) paintGraphicsCell(cursorRow, cursorColumn, character, attribute);
}

void scrollUp() {
  std::move(cells.begin() + 1, cells.begin() + rows(), cells.begin());
  cells[rows() - 1].fill(Cell{' ', static_cast<uint8_t>(textMode == 12 ? 0 : 0x07)});
  if (textMode == 12) {
    uint8_t* memory = internal::videoMemory();
    const size_t rowBytes = static_cast<size_t>(kScreenWidth) * 16;
    // Row by row: each copy is between rows that do not overlap, so a plain
    // copy will do, and it stays fast where memmove is not (under
    // AddressSanitizer every scroll would cost a byte-by-byte move).
    for (int row = 1; row < kGraphicsTextRows; ++row) {
      std::memcpy(memory + rowBytes * (row - 1), memory + rowBytes * row, rowBytes);
    }
    std::memset(memory + rowBytes * (kGraphicsTextRows - 1), 0, rowBytes);
    paintedAttributes |= 1;
  }
}

void newLine() {
  pendingWrap = false;
  cursorColumn = 0;
  if (++cursorRow >= rows()) {
    scrollUp();
    cursorRow = rows() - 1;
  }
}

void writeCharacter(uint8_t character) {
  if (pendingWrap) newLine();
  putCell(character);
  if (cursorColumn == kTextColumns - 1) {
    pendingWrap = true;
  } else {
    ++cursorColumn;
  }
}

void blankCells() {
  for (auto& row : cells) row.fill(Cell{' ', 0});
  cursorRow = cursorColumn = 0;
  pendingWrap = false;
}

}  // namespace

namespace internal {

void textModeEntered(int16_t mode) {
  displayChangedElsewhere();
  textMode = mode;
  blankCells();
  for (auto& row : cells) row.fill(Cell{' ', static_cast<uint8_t>(mode == 12 ? 0 : 0x07)});
  foreground = mode == 12 ? 15 : 7;
  background = 0;
}

void resetText() { textModeEntered(textMode); }

void echoCharacter(uint8_t character) {
  const TextCall call;
  writeCharacter(character);
}

void eraseBackward() {
  const TextCall call;
  if (pendingWrap) {
    pendingWrap = false;
  } else if (cursorColumn > 0) {
    --cursorColumn;
  } else {
    return;
  }
  putCell(' ');
}

void lineEnd() {
  const TextCall call;
  newLine();
}

const uint8_t* textGlyph(uint8_t character) { return &kTextFont[character * 16]; }

int cursorColumnIndex() { return cursorColumn; }
int textColumnsLeft() { return pendingWrap ? 0 : kTextColumns - cursorColumn; }

}  // namespace internal

void clearScreen() {
  internal::displayChanged();
  blankCells();
  // The screen's 480 rows; video memory below them is not the screen.
  if (textMode == 12) {
    std::memset(internal::videoMemory(), 0, static_cast<size_t>(kScreenWidth) * kScreenHeight);
    internal::screenSetWhole(0);
  }
}

void setTextColor(int16_t fg) {
  if (fg < 0 || fg > 31) raiseError(kIllegalFunctionCall);
  foreground = fg;
}

void setTextColor(int16_t fg, int16_t bg) {
  if (fg < 0 || fg > 31 || bg < 0 || bg > 15) raiseError(kIllegalFunctionCall);
  foreground = fg;
  background = bg;
}

void locateCursor(int16_t row, int16_t column) {
  if (row < 1 || row > rows() || column < 1 || column > kTextColumns) raiseError(kIllegalFunctionCall);
  cursorRow = row - 1;
  cursorColumn = column - 1;
  pendingWrap = false;
}

void printText(std::string_view text, bool lineEnd) {
  const TextCall call;
  if (tracing()) trace("print \"" + cp437ToUtf8(text) + "\"");
  for (char c : text) writeCharacter(static_cast<uint8_t>(c));
  if (lineEnd) newLine();
}

std::vector<std::string> textLines() {
  std::vector<std::string> lines;
  for (int r = 0; r < rows(); ++r) {
    std::string bytes;
    for (const Cell& cell : cells[r]) bytes += static_cast<char>(cell.character);
    const size_t end = bytes.find_last_not_of(std::string_view(" \0\xFF", 3));
    bytes.resize(end == std::string::npos ? 0 : end + 1);
    lines.push_back(cp437ToUtf8(bytes));
  }
  return lines;
}

uint8_t textCellCharacter(int row, int column) { return cells.at(row).at(column).character; }
uint8_t textCellAttribute(int row, int column) { return cells.at(row).at(column).attribute; }

std::array<uint8_t, 16> textFontGlyph(uint8_t character) {
  std::array<uint8_t, 16> rows{};
  std::memcpy(rows.data(), internal::textGlyph(character), rows.size());
  return rows;
}

}  // namespace platform
