// A host for tests and fuzz targets: a virtual clock and keys typed one at a
// time from a string of bytes, when the program reads an empty keyboard.
// Needs nothing but the platform.
#pragma once

#include <cstdint>
#include <string>

#include "platform/display.h"
#include "platform/error.h"
#include "platform/host.h"
#include "platform/keyboard.h"

namespace testsupport {

class TestHost : public platform::Host {
 public:
  uint64_t now() override { return clock; }
  void sleepUntil(uint64_t deadline) override {
    if (deadline > clock) clock = deadline;
  }
  // Types the next key of `keys`; a byte 0 is followed by its scan code. With
  // none left the program ends with status 3, as the headless runner does.
  void keyboardEmpty() override {
    if (nextKey >= keys.size()) throw platform::ProgramEnd{3};
    const auto character = static_cast<uint8_t>(keys[nextKey++]);
    uint8_t scan = 0;
    if (character == 0 && nextKey < keys.size()) scan = static_cast<uint8_t>(keys[nextKey++]);
    platform::pushKey(character, scan);
  }

  uint64_t clock = 0;
  std::string keys;
  size_t nextKey = 0;
};

}  // namespace testsupport
