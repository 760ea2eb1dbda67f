// The browser's key names to PC keys (see web_keys.h).
#include "host/web/web_keys.h"

#include <array>
#include <string>

#include "platform/cp437.h"

namespace host {
namespace {

struct KeyName {
  std::string_view browser, pc;
};

// The browser's names of the PC's named keys, where they differ or exist.
constexpr std::array kKeyNames = {
    KeyName{"Enter", "Enter"},   KeyName{"Escape", "Esc"},     KeyName{"Backspace", "Backspace"},
    KeyName{"Tab", "Tab"},       KeyName{"ArrowUp", "Up"},     KeyName{"ArrowDown", "Down"},
    KeyName{"ArrowLeft", "Left"}, KeyName{"ArrowRight", "Right"}, KeyName{"Home", "Home"},
    KeyName{"End", "End"},       KeyName{"PageUp", "PgUp"},    KeyName{"PageDown", "PgDn"},
    KeyName{"Insert", "Ins"},    KeyName{"Delete", "Del"},     KeyName{"F1", "F1"},
    KeyName{"F2", "F2"},         KeyName{"F3", "F3"},          KeyName{"F4", "F4"},
    KeyName{"F5", "F5"},         KeyName{"F6", "F6"},          KeyName{"F7", "F7"},
    KeyName{"F8", "F8"},         KeyName{"F9", "F9"},          KeyName{"F10", "F10"},
};

}  // namespace

std::optional<platform::PcKey> pcKeyForWebKey(std::string_view key, WebModifiers modifiers) {
  const bool altGr = modifiers.ctrl && modifiers.alt;
  if (modifiers.meta || ((modifiers.ctrl || modifiers.alt) && !altGr)) return std::nullopt;
  for (const KeyName& name : kKeyNames) {
    if (name.browser != key) continue;
    if (altGr) return std::nullopt;
    // Shift gives Tab and the function keys codes of their own; the other
    // named keys ignore it.
    if (modifiers.shift) {
      if (auto shifted = platform::namedKey("Shift+" + std::string(name.pc))) return shifted;
    }
    return platform::namedKey(name.pc);
  }
  // A printable key: its text is one character the code page has.
  size_t pos = 0;
  const char32_t c = platform::nextUtf8(key, pos);
  if (key.empty() || pos != key.size() || c < 0x20 || c == 0x7F) return std::nullopt;
  const auto byte = platform::unicodeToCp437(c);
  if (!byte) return std::nullopt;
  return platform::PcKey{*byte, platform::scanCodeFor(*byte)};
}

}  // namespace host
