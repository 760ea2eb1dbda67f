// SPRITE: screen blocks and memory-image files, text sprite files and the
// dissolve drawing, over the platform's file and pixel services. It checks
// only the text sprite header and the action codes itself; every other fault
// (a missing or short file, an array too small) is the platform's run-time
// error.
#include "sprite/sprite.h"

#include <array>
#include <cmath>
#include <span>
#include <string>

#include "delay/delay.h"
#include "platform/platform.h"

namespace sprite {
namespace {

constexpr int16_t kWorkingFile = 1;
constexpr int32_t kLargestUpperBound = 32767;

// The first line of a text sprite file, without the 0x00 that begins it.
const std::string kTextSpriteHeader = std::string("QEL sprite data") + '\x1B';

struct CellOffset {
  int16_t column, row;
};

// The dissolve's positions inside a 5 x 5 cell, pass by pass: a clockwise
// spiral from the top-left corner to the centre.
constexpr std::array<CellOffset, 25> dissolveOrder = {{
    {0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0},  //
    {4, 1}, {4, 2}, {4, 3}, {4, 4}, {3, 4},  //
    {2, 4}, {1, 4}, {0, 4}, {0, 3}, {0, 2},  //
    {0, 1}, {1, 1}, {2, 1}, {3, 1}, {3, 2},  //
    {3, 3}, {2, 3}, {1, 3}, {1, 2}, {2, 2},
}};

bool mapAction(int16_t code, platform::PutAction& action) {
  switch (code) {
    case 1: action = platform::PutAction::copy; return true;
    case 2: action = platform::PutAction::inverseCopy; return true;
    case 3: action = platform::PutAction::andWith; return true;
    case 4: action = platform::PutAction::orWith; return true;
    case 5: action = platform::PutAction::xorWith; return true;
    default: return false;
  }
}

std::span<int16_t> wordsOf(platform::Array<int16_t>& array) { return {array.data(), array.size()}; }
std::span<const int16_t> wordsOf(const platform::Array<int16_t>& array) { return {array.data(), array.size()}; }

// The numeric value of a number text, leading blanks ignored, rounded half
// to even; a text with no number in it is 0. The number reader would find no
// item at all in a text of only blanks, tabs and line ends, or one whose
// first other byte is 1Ah (its end of text): those are 0 too.
int16_t numericValue(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos || text[first] == '\x1A') return 0;
  return platform::readNumbers(text, 1).front();
}

// A number as decimal text: a blank before a value of 0 or more, a minus sign
// before a negative one.
std::string signedNumberText(int16_t value) {
  return (value >= 0 ? " " : "") + std::to_string(value);
}

// showBlockFile, its errors as they come.
void showBlockFileAs(int16_t x, int16_t y, std::string_view name, int16_t action) {
  platform::closeFile(kWorkingFile);
  platform::openFile(name, 'I', kWorkingFile);
  int32_t length = platform::fileLength(kWorkingFile);
  // Even data lengths give exactly their elements; an odd one is rounded up
  // so that its last byte has room too.
  int32_t dataBytes = length - 7;
  int32_t upper = platform::toInt16(dataBytes / 2.0 - 1);
  if (dataBytes > 0 && 2 * (int64_t{upper} + 1) < dataBytes) ++upper;
  if (upper < 0) {
    // The array cannot be made (DIM 0 TO a negative bound): say why.
    platform::raiseError(platform::kSubscriptOutOfRange,
                         platform::placeOnDisk(name) + ": " + std::to_string(length) + (length == 1 ? " byte" : " bytes") +
                             ", too short for a memory image's 7-byte header and a block");
  }
  BlockArray array(0, upper);
  platform::loadMemoryImage(name, wordsOf(array), 0);
  platform::PutAction mapped;
  if (mapAction(action, mapped)) platform::putBlock(x, y, wordsOf(array), 0, mapped);
  platform::closeFile(kWorkingFile);
}

}  // namespace

BlockTable::BlockTable(int32_t n, int32_t m) : n(n), m(m) {
  if (n < 0 || m < 0) platform::raiseError(platform::kSubscriptOutOfRange);
  elements = platform::Array<int16_t>(0, static_cast<int32_t>((int64_t{n} + 1) * (int64_t{m} + 1) - 1));
}

int16_t& BlockTable::operator()(int32_t i, int32_t k) {
  if (i < 0 || i > n || k < 0 || k > m) platform::raiseError(platform::kSubscriptOutOfRange);
  return elements[k * (n + 1) + i];
}

void showBlockFile(int16_t x, int16_t y, std::string_view name, int16_t action) {
  try {
    showBlockFileAs(x, y, name, action);
  } catch (const platform::RuntimeError& error) {
    // What the file's bytes make fail is said, for the user, with its name.
    if (!error.detail().empty()) throw;
    platform::raiseError(error.what(), platform::placeOnDisk(name));
  }
}

void saveBlockFile(int16_t x, int16_t y, int16_t width, int16_t height, std::string_view name) {
  double planeRowBytes = std::floor(platform::add16(width, 8) / 8.0);
  auto elements = static_cast<int32_t>(planeRowBytes * platform::add16(height, 1) * 2 + 4);
  if (elements > kLargestUpperBound) platform::raiseError(platform::kSubscriptOutOfRange);
  BlockArray array(0, elements);
  platform::captureBlock(x, y, platform::add16(x, width), platform::add16(y, height), wordsOf(array), 0);
  // The array's last element is not saved: the block and two spare elements.
  platform::saveMemoryImage(name, wordsOf(array), 0, static_cast<uint16_t>(2 * elements));
}

void loadBlockArray(std::string_view name, BlockArray& array) {
  platform::loadMemoryImage(name, wordsOf(array), 0);
}

void loadBlockTable(std::string_view name, BlockTable& table) {
  platform::loadMemoryImage(name, wordsOf(table.elements), 0);
}

void putTableBlock(int16_t x, int16_t y, int16_t k, const BlockTable& table, int16_t action) {
  platform::PutAction mapped;
  if (!mapAction(action, mapped)) return;
  if (k < 0 || k > table.m) platform::raiseError(platform::kSubscriptOutOfRange);
  platform::putBlock(x, y, wordsOf(table.elements), static_cast<size_t>(k) * (table.n + 1), mapped);
}

void saveTextSprite(int16_t x, int16_t y, int16_t w, int16_t h, std::string_view name) {
  platform::closeFile(kWorkingFile);
  platform::openFile(name, 'O', kWorkingFile);
  const std::string lead(1, '\0');
  platform::writeLine(kWorkingFile, lead + kTextSpriteHeader);
  platform::writeLine(kWorkingFile, lead + signedNumberText(w));
  platform::writeLine(kWorkingFile, lead + signedNumberText(h));
  const int32_t lastRow = platform::add16(y, h);
  for (int32_t row = y; row <= lastRow; ++row) {
    std::string rowText = lead;
    const int32_t lastColumn = platform::add16(x, w);
    for (int32_t column = x; column <= lastColumn; ++column) {
      int16_t colour = platform::getPixel(static_cast<int16_t>(column), static_cast<int16_t>(row));
      rowText += static_cast<char>(colour + 100);
    }
    platform::writeLine(kWorkingFile, rowText);
  }
  // File 1 stays open for the next operation to close, but nothing written
  // may be lost should the program end before that.
  platform::flushFile(kWorkingFile);
}

void loadTextSprite(std::string_view name, TextSpriteLines& lines) {
  platform::closeFile(kWorkingFile);
  platform::openFile(name, 'I', kWorkingFile);
  std::string header = platform::readField(kWorkingFile);
  if (header != kTextSpriteHeader) return;
  std::string widthText = platform::readField(kWorkingFile);
  std::string heightText = platform::readField(kWorkingFile);
  lines[0] = widthText;
  lines[1] = heightText;
  // h rows: one fewer than saveTextSprite writes for h, so the last row line
  // of such a file is not read.
  int16_t rows = numericValue(heightText);
  for (int32_t i = 1; i <= rows; ++i) lines[i + 1] = platform::readField(kWorkingFile);
}

void dissolveTextSprite(int16_t x, int16_t y, const TextSpriteLines& lines, int16_t delay) {
  const int16_t w = numericValue(lines[0]);
  const int16_t h = numericValue(lines[1]);
  for (const CellOffset& offset : dissolveOrder) {
    for (int32_t row = offset.row; row <= h - 1; row += 5) {
      const std::string& rowText = lines[row + 2];
      for (int32_t column = offset.column; column <= w - 1; column += 5) {
        if (static_cast<size_t>(column) >= rowText.size()) platform::raiseError(platform::kIllegalFunctionCall);
        int16_t colour = static_cast<int16_t>(static_cast<uint8_t>(rowText[column]) - 100);
        platform::setPixel(platform::add16(x, static_cast<int16_t>(column)), platform::add16(y, static_cast<int16_t>(row)),
                           colour);
      }
    }
    delay::waitMicroseconds(delay);
  }
}

}  // namespace sprite
