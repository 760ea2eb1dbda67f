// The window's keys: SDL key presses and typed text as the PC keyboard
// delivers them. SDL is only named here (its key codes and modifier bits as
// plain integers); the scan codes come from the PC keyboard's own table
// (platform::namedKey, platform::scanCodeFor). A key the PC lacks gives
// nothing; nothing here fails.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/display.h"

namespace host {

using platform::PcKey;

// A key press (SDL_Keycode and SDL_Keymod) as the PC delivers it: Enter 0Dh,
// Backspace 08h, Esc 1Bh, Tab 09h, Ctrl+letter 01h..1Ah; arrows, F1..F10
// (with Shift, Ctrl or Alt their own codes), Home, End, PgUp, PgDn, Ins, Del
// (also on the keypad with Num Lock off), Shift+Tab as extended keys.
// Printable keys give nothing here: they come as text.
std::optional<PcKey> pcKeyForKeyDown(int32_t keycode, uint16_t modifiers);

// Typed text (UTF-8) as code page 437 bytes; characters the code page lacks
// are dropped.
std::vector<PcKey> pcKeysForText(std::string_view utf8);

// The keys the window keeps for itself: F11 and Alt+Enter toggle
// fullscreen, F12 and PrintScreen save a snapshot, Shift+F12 and
// Shift+PrintScreen start a clip and stop it.
enum class HostCommand { none, toggleFullscreen, saveSnapshot, clip };
HostCommand hostCommandFor(int32_t keycode, uint16_t modifiers);

}  // namespace host
