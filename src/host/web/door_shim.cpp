// Stand-in for the display door until it lands (see door_shim.h).
#include "host/web/door_shim.h"

#include <string>
#include <vector>

namespace platform {

// Derives a change count, the shown colours and key codes from the platform's simpler calls. The
// count comes from comparing the pixels, the height's low byte and the 16 DAC entries with those
// of the previous call, so it moves at most once a call, and a change undone between two calls
// goes uncounted. The first call returns 1, as nothing was kept before it.
uint64_t displayChanges() {
  static std::vector<uint8_t> last;
  static uint64_t changes = 0;
  Frame frame = currentFrame();
  std::vector<uint8_t> now = std::move(frame.pixels);
  now.push_back(static_cast<uint8_t>(frame.height));
  for (int i = 0; i < 16; ++i) {
    const DacColour c = dacEntry(i);
    now.insert(now.end(), {c.red, c.green, c.blue});
  }
  if (now != last) {
    last = std::move(now);
    ++changes;
  }
  return changes;
}

std::array<Rgb, 16> shownColours() {
  std::array<Rgb, 16> colours{};
  for (int i = 0; i < 16; ++i) {
    const DacColour c = dacEntry(i);
    // Widens the DAC's 0..63 to 0..255, rounded: 63 gives 255, 21 gives 85.
    colours[static_cast<size_t>(i)] = Rgb{dacTo8Bit(c.red), dacTo8Bit(c.green), dacTo8Bit(c.blue)};
  }
  return colours;
}

std::optional<PcKey> namedKey(std::string_view name) {
  struct Named {
    std::string_view name;
    uint8_t character, scanCode;
  };
  static const Named keys[] = {
      {"Enter", 0x0D, 0x1C}, {"Esc", 0x1B, 0x01},  {"Backspace", 0x08, 0x0E}, {"Tab", 0x09, 0x0F},
      {"Up", 0, 0x48},       {"Down", 0, 0x50},    {"Left", 0, 0x4B},         {"Right", 0, 0x4D},
      {"Home", 0, 0x47},     {"End", 0, 0x4F},     {"PgUp", 0, 0x49},         {"PgDn", 0, 0x51},
      {"Ins", 0, 0x52},      {"Del", 0, 0x53},     {"Shift+Tab", 0, 0x0F},
  };
  for (const Named& k : keys) {
    if (k.name == name) return PcKey{k.character, k.scanCode};
  }
  for (int n = 1; n <= 10; ++n) {
    const std::string f = "F" + std::to_string(n);
    // Character 0 marks a key without text; F1 is 0x3B and F10 0x44, with Shift 0x54 to 0x5D.
    if (name == f) return PcKey{0, static_cast<uint8_t>(0x3A + n)};
    if (name == "Shift+" + f) return PcKey{0, static_cast<uint8_t>(0x53 + n)};
  }
  return std::nullopt;
}

uint8_t scanCodeFor(uint8_t character) {
  const char c = static_cast<char>(character);
  const std::pair<std::string_view, int> rows[] = {
      {"1234567890-=", 0x02}, {"qwertyuiop[]", 0x10}, {"asdfghjkl;'`", 0x1E}, {"\\zxcvbnm,./", 0x2B},
      {"!@#$%^&*()_+", 0x02}, {"QWERTYUIOP{}", 0x10}, {"ASDFGHJKL:\"~", 0x1E}, {"|ZXCVBNM<>?", 0x2B}};
  for (const auto& [row, first] : rows) {
    const size_t at = row.find(c);
    // Scan codes run on along a keyboard row, so the place in the string is the offset: 'e' is
    // 0x10 + 2 = 0x12, and 'E' finds the same code in its shifted row.
    if (at != std::string_view::npos) return static_cast<uint8_t>(first + at);
  }
  if (c == ' ') return 0x39;
  if (c == '\r') return 0x1C;
  return 0;
}

}  // namespace platform
