// Stand-in for the display door until it lands: the few calls the web host
// needs from it, with the same names and meanings.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/pc.h"
#include "platform/screen.h"

namespace platform {

uint64_t displayChanges();

struct Rgb {
  uint8_t red, green, blue;
};
constexpr uint8_t dacTo8Bit(uint8_t v) { return static_cast<uint8_t>((v * 255 + 31) / 63); }
std::array<Rgb, 16> shownColours();

struct PcKey {
  uint8_t character;
  uint8_t scanCode;
  bool operator==(const PcKey&) const = default;
};
std::optional<PcKey> namedKey(std::string_view name);
uint8_t scanCodeFor(uint8_t character);

}  // namespace platform
