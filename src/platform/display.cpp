// The display door (display.h): the picture as the display shows it, the
// colours it shows, and the count of changes that tells a host when to
// present. The picture is made on request from video memory, the CRT
// controller's display start and the text cells; nothing is cached here.
#include "platform/display.h"

#include <algorithm>
#include <cstring>

#include "platform/integer.h"
#include "platform/internal.h"
#include "platform/pc.h"
#include "platform/screen.h"

namespace platform {
uint64_t displayChanges() { return internal::changeCounts.all; }

void printMessageLine(std::string_view text) { printText(text, true); }

std::optional<int16_t> promptEntryValue(std::string_view line) {
  if (line.find_first_not_of(' ') == std::string_view::npos) return int16_t{0};
  double value = 0;
  if (!parseNumber(line, value)) return std::nullopt;
  const int64_t rounded = roundHalfEven(value);
  if (rounded < -32768 || rounded > 32767) return std::nullopt;
  return static_cast<int16_t>(rounded);
}

bool isOneNumber(std::string_view text) {
  double value = 0;
  return parseNumber(text, value);
}

Frame currentFrame() {
  Frame frame;
  frame.width = kScreenWidth;
  if (screenMode() == 12) {
    frame.height = kScreenHeight;
    const uint8_t* memory = internal::videoMemory();
    const uint32_t start = displayStart();
    // Video memory holds each byte address's 8 pixels in a row: the screen
    // is one run of it, but where its addresses wrap past 0xFFFF.
    constexpr uint32_t kAddresses = 0x10000, kScreenBytes = kScreenHeight * kBytesPerRow;
    const auto run = [&](uint32_t from, uint32_t count) {
      const uint8_t* at = memory + static_cast<size_t>(from) * 8;
      frame.pixels.insert(frame.pixels.end(), at, at + static_cast<size_t>(count) * 8);
    };
    frame.pixels.reserve(static_cast<size_t>(kScreenWidth) * kScreenHeight);
    const uint32_t first = start & (kAddresses - 1);
    const uint32_t before = std::min(kScreenBytes, kAddresses - first);
    run(first, before);
    if (before < kScreenBytes) run(0, kScreenBytes - before);
    return frame;
  }
  frame.height = kTextRows * 16;
  frame.pixels.resize(static_cast<size_t>(frame.width) * frame.height);
  for (int r = 0; r < kTextRows; ++r) {
    for (int c = 0; c < kTextColumns; ++c) {
      const uint8_t attribute = textCellAttribute(r, c);
      const uint8_t fg = attribute & 15, bg = (attribute >> 4) & 7;
      const uint8_t* glyph = internal::textGlyph(textCellCharacter(r, c));
      for (int y = 0; y < 16; ++y) {
        const uint8_t bits = glyph[y];
        uint8_t* pixel = frame.pixels.data() + static_cast<size_t>(r * 16 + y) * frame.width + c * 8;
        for (int b = 0; b < 8; ++b) pixel[b] = (bits & (0x80 >> b)) ? fg : bg;
      }
    }
  }
  return frame;
}

std::array<Rgb, 16> shownColours() {
  std::array<Rgb, 16> colours{};
  for (int i = 0; i < 16; ++i) {
    const DacColour c = dacEntry(i);
    colours[static_cast<size_t>(i)] = {dacTo8Bit(c.red), dacTo8Bit(c.green), dacTo8Bit(c.blue)};
  }
  return colours;
}

}  // namespace platform
