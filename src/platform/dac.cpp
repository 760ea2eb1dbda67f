// The VGA colour table (DAC): 256 entries of 6-bit red, green and blue.
//
//   3C8h  write index: the next three writes of 3C9h set red, green, blue of
//         that entry; after blue the index advances to the next entry.
//   3C7h  read index: the next three reads of 3C9h give red, green, blue;
//         after blue the index advances.
//   3C9h  data: 6 bits are kept of each write; reads give 0..63.
// In mode 12 attribute n shows entry n, so a write recolours every pixel of
// that attribute at once.
#include <array>

#include "platform/error.h"
#include "platform/internal.h"
#include "platform/pc.h"
#include "platform/screen.h"

namespace platform {
namespace {

std::array<DacColour, 256> table{};
uint8_t writeIndex = 0, readIndex = 0;
int writeComponent = 0, readComponent = 0;
std::array<uint8_t, 3> pendingWrite{};

constexpr std::array<DacColour, 16> kStandardColours = {{
    {0, 0, 0}, {0, 0, 42}, {0, 42, 0}, {0, 42, 42}, {42, 0, 0}, {42, 0, 42}, {42, 21, 0}, {42, 42, 42},
    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63}, {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
}};

uint8_t component(const DacColour& c, int i) { return i == 0 ? c.red : i == 1 ? c.green : c.blue; }

}  // namespace

namespace internal {

void resetDac() {
  displayChangedElsewhere();
  table.fill({0, 0, 0});
  loadStandardColours();
  writeIndex = readIndex = 0;
  writeComponent = readComponent = 0;
}

void loadStandardColours() {
  displayChangedElsewhere();
  for (int i = 0; i < 16; ++i) table[i] = kStandardColours[i];
}

void dacPortOut(int port, uint8_t value) {
  switch (port) {
    case 0x3C8:
      writeIndex = value;
      writeComponent = 0;
      break;
    case 0x3C7:
      readIndex = value;
      readComponent = 0;
      break;
    case 0x3C9:
      pendingWrite[writeComponent++] = value & 63;
      if (writeComponent == 3) {
        table[writeIndex++] = {pendingWrite[0], pendingWrite[1], pendingWrite[2]};
        displayChangedElsewhere();
        writeComponent = 0;
      }
      break;
    default:
      break;
  }
}

uint8_t dacPortIn(int port) {
  if (port != 0x3C9) return 0;
  const uint8_t value = component(table[readIndex], readComponent++);
  if (readComponent == 3) {
    ++readIndex;
    readComponent = 0;
  }
  return value;
}

}  // namespace internal

DacColour dacEntry(int index) { return table[index & 0xFF]; }

void setPaletteEntry(int16_t attribute, int32_t colour) {
  const int32_t red = colour & 0xFF, green = (colour >> 8) & 0xFF, blue = (colour >> 16) & 0xFF;
  if (attribute < 0 || attribute > 15 || colour < 0 || colour > 0x3F3F3F || red > 63 || green > 63 || blue > 63) {
    raiseError(kIllegalFunctionCall);
  }
  internal::displayChangedElsewhere();
  table[attribute] = {static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue)};
}

}  // namespace platform
