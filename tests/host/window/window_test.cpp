// The window host's own tables: the key mapping and snapshot names (its
// viewport arithmetic is the host kit's: tests/host/kit).
#include <SDL.h>
#include <gtest/gtest.h>

#include <fstream>

#include "host/kit/snapshot_name.h"
#include "host/window/keys.h"
#include "host/window/window.h"
#include "platform/display.h"
#include "support/machine.h"

namespace {

using host::HostCommand;
using platform::PcKey;

// Each expected pair holds a character byte and then a scan code: Return is 0x0D with 0x1C, and
// keys without a character, such as the arrows, have 0 first. Modifiers can change either half.
// Shift+Tab keeps scan code 0x0F but loses its character 9, F1 goes from 0x3B to 0x54 with Shift
// and 0x5E with Ctrl, and Ctrl+Z gives 0x1A, 26 for the 26th letter.
TEST(KeyMapping, KeysAsThePcDeliversThem) {
  struct Case {
    SDL_Keycode keycode;
    uint16_t modifiers;
    PcKey key;
  } cases[] = {
      {SDLK_RETURN, KMOD_NONE, {0x0D, 0x1C}},   {SDLK_KP_ENTER, KMOD_NUM, {0x0D, 0x1C}},
      {SDLK_BACKSPACE, KMOD_NONE, {0x08, 0x0E}}, {SDLK_ESCAPE, KMOD_NONE, {0x1B, 0x01}},
      {SDLK_TAB, KMOD_NONE, {0x09, 0x0F}},       {SDLK_TAB, KMOD_LSHIFT, {0x00, 0x0F}},
      {SDLK_UP, KMOD_NONE, {0, 0x48}},           {SDLK_DOWN, KMOD_NONE, {0, 0x50}},
      {SDLK_LEFT, KMOD_NONE, {0, 0x4B}},         {SDLK_RIGHT, KMOD_NONE, {0, 0x4D}},
      {SDLK_HOME, KMOD_NONE, {0, 0x47}},         {SDLK_END, KMOD_NONE, {0, 0x4F}},
      {SDLK_PAGEUP, KMOD_NONE, {0, 0x49}},       {SDLK_PAGEDOWN, KMOD_NONE, {0, 0x51}},
      {SDLK_INSERT, KMOD_NONE, {0, 0x52}},       {SDLK_DELETE, KMOD_NONE, {0, 0x53}},
      {SDLK_F1, KMOD_NONE, {0, 0x3B}},           {SDLK_F10, KMOD_NONE, {0, 0x44}},
      {SDLK_F1, KMOD_LSHIFT, {0, 0x54}},         {SDLK_F1, KMOD_RCTRL, {0, 0x5E}},
      {SDLK_F10, KMOD_LALT, {0, 0x71}},          {SDLK_KP_8, KMOD_NONE, {0, 0x48}},
      {SDLK_KP_PERIOD, KMOD_NONE, {0, 0x53}},    {SDLK_a, KMOD_LCTRL, {0x01, 0x1E}},
      {SDLK_z, KMOD_RCTRL, {0x1A, 0x2C}},        {SDLK_RETURN, KMOD_LCTRL, {0x0A, 0x1C}},
  };
  for (const Case& c : cases) {
    const auto key = host::pcKeyForKeyDown(c.keycode, c.modifiers);
    // Must stop the test here, since the next line dereferences the optional; a wrong pair only
    // fails its own row.
    ASSERT_TRUE(key.has_value()) << SDL_GetKeyName(c.keycode) << " mod " << c.modifiers;
    EXPECT_EQ(*key, c.key) << SDL_GetKeyName(c.keycode) << " mod " << c.modifiers;
  }
}

TEST(KeyMapping, PrintableKeysAndModifiersAloneComeAsNoKey) {
  // Printable keys arrive as typed text; the keypad with Num Lock on types
  // its digits; F11, F12 and modifiers give nothing.
  const std::pair<SDL_Keycode, uint16_t> none[] = {
      {SDLK_a, KMOD_NONE},   {SDLK_a, KMOD_LSHIFT}, {SDLK_5, KMOD_NONE},    {SDLK_SPACE, KMOD_NONE},
      {SDLK_KP_8, KMOD_NUM}, {SDLK_LSHIFT, KMOD_LSHIFT}, {SDLK_F11, KMOD_NONE}, {SDLK_F12, KMOD_NONE},
  };
  // The keypad 8 without Num Lock gives scan code 0x48 in the test above, so the KMOD_NUM row
  // shows that the modifier alone decides.
  for (const auto& [keycode, modifiers] : none) {
    EXPECT_FALSE(host::pcKeyForKeyDown(keycode, modifiers).has_value()) << SDL_GetKeyName(keycode);
  }
}

TEST(KeyMapping, TypedTextAsCodePage437Bytes) {
  struct Case {
    // UTF-8 bytes. A literal followed by a digit is split in two, because a hex escape would
    // otherwise take the digit in as well.
    std::string text;
    // In typing order. A character without a byte leaves the rest of the text intact, so 1, euro,
    // 2 gives two keys; those outside ASCII carry scan code 0.
    std::vector<PcKey> keys;
  } cases[] = {
      {"4", {{'4', 0x05}}},
      {"A", {{'A', 0x1E}}},
      {" ", {{' ', 0x39}}},
      {"\xC3\xA9", {{0x82, 0}}},           // é
      {"\xC2\xB0", {{0xF8, 0}}},           // the degree sign
      {"\xE2\x82\xAC", {}},                // the euro sign has no byte: dropped
      {"1\xE2\x82\xAC" "2", {{'1', 0x02}, {'2', 0x03}}},
  };
  for (const Case& c : cases) EXPECT_EQ(host::pcKeysForText(c.text), c.keys) << c.text;
}

TEST(KeyMapping, HostKeysNeverReachTheProgram) {
  struct Case {
    SDL_Keycode keycode;
    uint16_t modifiers;
    // The rows with none mark the limits: Return needs Alt to become a command, and F10 stays a
    // program key.
    HostCommand command;
  } cases[] = {
      {SDLK_F11, KMOD_NONE, HostCommand::toggleFullscreen},
      {SDLK_RETURN, KMOD_LALT, HostCommand::toggleFullscreen},
      {SDLK_KP_ENTER, KMOD_RALT, HostCommand::toggleFullscreen},
      {SDLK_F12, KMOD_NONE, HostCommand::saveSnapshot},
      {SDLK_PRINTSCREEN, KMOD_NONE, HostCommand::saveSnapshot},
      {SDLK_F12, KMOD_LSHIFT, HostCommand::clip},
      {SDLK_PRINTSCREEN, KMOD_RSHIFT, HostCommand::clip},
      {SDLK_RETURN, KMOD_NONE, HostCommand::none},
      {SDLK_F10, KMOD_NONE, HostCommand::none},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::hostCommandFor(c.keycode, c.modifiers), c.command) << SDL_GetKeyName(c.keycode);
  }
}

TEST(SnapshotPath, NeverAnEarlierName) {
  testsupport::Machine machine;
  const std::filesystem::path dir = machine.useTempDir();
  // Asked before the screenshots folder exists: numbering then starts at 0001.
  EXPECT_EQ(host::nextSnapshotName(dir).path, dir / "screenshots" / "taluko-0001.png");
  // An ofstream creates no folders, so without this the files below would silently not be written.
  std::filesystem::create_directories(dir / "screenshots");
  // The gap at 3 tells the lowest free number, 0003, from one past the highest, 0005.
  for (const char* name : {"taluko-0001.png", "taluko-0002.png", "taluko-0004.png"}) {
    std::ofstream(dir / "screenshots" / name) << "x";
  }
  EXPECT_EQ(host::nextSnapshotName(dir).path, dir / "screenshots" / "taluko-0003.png");
}

}  // namespace
