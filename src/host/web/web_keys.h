// The web host's keyboard: a browser key press as the PC's keyboard delivers it.
//
// The browser names keys as KeyboardEvent.key does ("a", "Enter",
// "ArrowUp", "F5"). pcKeyForWebKey gives the character byte and scan code
// the keyboard buffer holds (through the PC's one table of named keys), or
// nothing when the press stays the browser's: anything with Ctrl, Alt or
// Meta (its shortcuts; AltGr, which browsers report as Ctrl+Alt, still types
// its character), F11 and F12, and keys the PC has no code for. Pure: no
// browser needed.
#pragma once

#include <optional>
#include <string_view>

#include "platform/display.h"

namespace host {

struct WebModifiers {
  bool shift = false, ctrl = false, alt = false, meta = false;
};

std::optional<platform::PcKey> pcKeyForWebKey(std::string_view key, WebModifiers modifiers);

}  // namespace host
