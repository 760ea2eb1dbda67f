// The web page's keys: browser key names and modifiers as the PC's keys.
#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "host/web/web_keys.h"

namespace {

using host::pcKeyForWebKey;
using host::WebModifiers;
using platform::PcKey;

constexpr WebModifiers kNone{};
// The flags are given by position: shift, ctrl, alt, meta. Reordering the struct's fields would
// change what these constants mean without a compile error.
constexpr WebModifiers kShift{true, false, false, false};
constexpr WebModifiers kCtrl{false, true, false, false};
constexpr WebModifiers kAlt{false, false, true, false};
// AltGr arrives as ctrl and alt together. With a character such as '@' it still types, but with
// Enter it is refused like alt alone.
constexpr WebModifiers kAltGr{false, true, true, false};
constexpr WebModifiers kMeta{false, false, false, true};

struct Case {
  std::string_view key;
  WebModifiers modifiers;
  // No value means that the key is not passed to the program.
  std::optional<PcKey> expected;
};

// A PcKey is a character and a scan code. Keys without a character have 0 first and are told apart
// by the code, so F1 is 3Bh and shift with F1 is 54h.
TEST(WebKeys, ReachTheProgramAsThePcsKeys) {
  const Case cases[] = {
      {"a", kNone, PcKey{'a', 0x1E}},
      {"A", kShift, PcKey{'A', 0x1E}},
      {"7", kNone, PcKey{'7', 0x08}},
      {" ", kNone, PcKey{' ', 0x39}},
      {"\xC3\xA9", kNone, PcKey{0x82, 0}},  // é is code page 437's 82h
      {"@", kAltGr, PcKey{'@', 0x03}},
      {"Enter", kNone, PcKey{0x0D, 0x1C}},
      {"Backspace", kNone, PcKey{0x08, 0x0E}},
      {"Escape", kNone, PcKey{0x1B, 0x01}},
      {"Tab", kShift, PcKey{0, 0x0F}},
      {"ArrowUp", kNone, PcKey{0, 0x48}},
      {"ArrowRight", kShift, PcKey{0, 0x4D}},
      {"PageDown", kNone, PcKey{0, 0x51}},
      {"F1", kNone, PcKey{0, 0x3B}},
      {"F10", kNone, PcKey{0, 0x44}},
      {"F1", kShift, PcKey{0, 0x54}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pcKeyForWebKey(c.key, c.modifiers), c.expected) << c.key;
  }
}

// The euro sign is refused because code page 437 has no such character, unlike the é above.
TEST(WebKeys, TheBrowsersOwnStayTheBrowsers) {
  const Case cases[] = {
      {"r", kCtrl, std::nullopt},      {"t", kMeta, std::nullopt},      {"Enter", kAlt, std::nullopt},
      {"F5", kCtrl, std::nullopt},     {"F11", kNone, std::nullopt},    {"F12", kNone, std::nullopt},
      {"Shift", kShift, std::nullopt}, {"Unidentified", kNone, std::nullopt}, {"\xE2\x82\xAC", kNone, std::nullopt},
      {"", kNone, std::nullopt},       {"Enter", kAltGr, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pcKeyForWebKey(c.key, c.modifiers), c.expected) << c.key;
  }
}

}  // namespace
