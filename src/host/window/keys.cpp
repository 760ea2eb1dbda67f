// The window's keys (keys.h): SDL key codes by the PC keyboard's key names,
// the names looked up in the PC keyboard's table with the modifiers the PC
// gives their own codes.
#include "host/window/keys.h"

#include <SDL_keyboard.h>

#include <array>
#include <string>

#include "platform/cp437.h"

namespace host {
namespace {

struct KeyName {
  SDL_Keycode keycode;
  std::string_view name;
};

// The keys the PC gives a code of their own, by name.
constexpr std::array kNamedKeys = {
    KeyName{SDLK_RETURN, "Enter"},   KeyName{SDLK_KP_ENTER, "Enter"}, KeyName{SDLK_BACKSPACE, "Backspace"},
    KeyName{SDLK_ESCAPE, "Esc"},     KeyName{SDLK_TAB, "Tab"},        KeyName{SDLK_UP, "Up"},
    KeyName{SDLK_DOWN, "Down"},      KeyName{SDLK_LEFT, "Left"},      KeyName{SDLK_RIGHT, "Right"},
    KeyName{SDLK_HOME, "Home"},      KeyName{SDLK_END, "End"},        KeyName{SDLK_PAGEUP, "PgUp"},
    KeyName{SDLK_PAGEDOWN, "PgDn"},  KeyName{SDLK_INSERT, "Ins"},     KeyName{SDLK_DELETE, "Del"},
    KeyName{SDLK_F1, "F1"},          KeyName{SDLK_F2, "F2"},          KeyName{SDLK_F3, "F3"},
    KeyName{SDLK_F4, "F4"},          KeyName{SDLK_F5, "F5"},          KeyName{SDLK_F6, "F6"},
    KeyName{SDLK_F7, "F7"},          KeyName{SDLK_F8, "F8"},          KeyName{SDLK_F9, "F9"},
    KeyName{SDLK_F10, "F10"},
};

// The keypad's gray-key twins, used with Num Lock off; with it on the
// keypad types digits as text.
constexpr std::array kKeypadKeys = {
    KeyName{SDLK_KP_8, "Up"},   KeyName{SDLK_KP_2, "Down"}, KeyName{SDLK_KP_4, "Left"},
    KeyName{SDLK_KP_6, "Right"}, KeyName{SDLK_KP_7, "Home"}, KeyName{SDLK_KP_1, "End"},
    KeyName{SDLK_KP_9, "PgUp"}, KeyName{SDLK_KP_3, "PgDn"}, KeyName{SDLK_KP_0, "Ins"},
    KeyName{SDLK_KP_PERIOD, "Del"},
};

std::optional<std::string_view> nameOf(SDL_Keycode keycode, uint16_t modifiers) {
  for (const KeyName& key : kNamedKeys) {
    if (key.keycode == keycode) return key.name;
  }
  if (!(modifiers & KMOD_NUM)) {
    for (const KeyName& key : kKeypadKeys) {
      if (key.keycode == keycode) return key.name;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<PcKey> pcKeyForKeyDown(int32_t keycode, uint16_t modifiers) {
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  const bool alt = (modifiers & KMOD_ALT) != 0;
  if (const auto name = nameOf(keycode, modifiers)) {
    // Alt before Ctrl before Shift; a modifier the key has no code for is
    // not seen (Shift+Up is Up).
    const std::pair<bool, std::string_view> prefixes[] = {
        {alt, "Alt+"}, {ctrl, "Ctrl+"}, {(modifiers & KMOD_SHIFT) != 0, "Shift+"}};
    for (const auto& [held, prefix] : prefixes) {
      if (!held) continue;
      if (auto key = platform::namedKey(std::string(prefix) + std::string(*name))) return key;
    }
    return platform::namedKey(*name);
  }
  if (ctrl && !alt && keycode >= SDLK_a && keycode <= SDLK_z) {
    const auto letter = static_cast<uint8_t>(keycode - SDLK_a);
    return PcKey{static_cast<uint8_t>(letter + 1), platform::scanCodeFor(static_cast<uint8_t>('a' + letter))};
  }
  return std::nullopt;
}

std::vector<PcKey> pcKeysForText(std::string_view utf8) {
  std::vector<PcKey> keys;
  size_t pos = 0;
  while (pos < utf8.size()) {
    const char32_t c = platform::nextUtf8(utf8, pos);
    // Control characters come as key presses, never as text.
    if (c < 0x20 || c == 0x7F) continue;
    if (auto byte = platform::unicodeToCp437(c)) keys.push_back(PcKey{*byte, platform::scanCodeFor(*byte)});
  }
  return keys;
}

HostCommand hostCommandFor(int32_t keycode, uint16_t modifiers) {
  if (keycode == SDLK_F11) return HostCommand::toggleFullscreen;
  if ((keycode == SDLK_RETURN || keycode == SDLK_KP_ENTER) && (modifiers & KMOD_ALT)) {
    return HostCommand::toggleFullscreen;
  }
  if (keycode == SDLK_F12 || keycode == SDLK_PRINTSCREEN) {
    return (modifiers & KMOD_SHIFT) ? HostCommand::clip : HostCommand::saveSnapshot;
  }
  return HostCommand::none;
}

}  // namespace host
