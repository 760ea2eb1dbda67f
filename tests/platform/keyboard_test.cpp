// The keyboard buffer, inputNumber's line editor and number rules, and the
// PC keyboard's table of scan codes.
#include <gtest/gtest.h>

#include "platform/display.h"
#include "platform/platform.h"
#include "support/machine.h"

namespace {

struct EntryCase {
  std::string keys;
  int16_t value;
  std::vector<std::string> messages;  // shown before the value was taken
};

TEST(InputNumber, EntriesAndTheirValues) {
  const std::vector<EntryCase> cases = {
      {"45\r", 45, {}},
      {"\r", 0, {}},
      {"  \r", 0, {}},
      {"-5\r", -5, {}},
      {"45.6\r", 46, {}},
      {"44.5\r", 44, {}},
      {"45.5\r", 46, {}},
      {"1E2\r", 100, {}},
      {"12\b3\r", 13, {}},
      {"9\x1b" "7\r", 7, {}},  // Esc clears the entry
      {"40000\r5\r", 5, {"Overflow", "Redo from start"}},
      {"-32769\r1\r", 1, {"Overflow", "Redo from start"}},
      {"32767\r", 32767, {}},
      {"abc\r7\r", 7, {"Redo from start"}},
      {"1 2\r3\r", 3, {"Redo from start"}},
      {"4x\r3\r", 3, {"Redo from start"}},
  };
  for (const EntryCase& c : cases) {
    testsupport::Machine machine;
    machine.host.keys = c.keys;
    platform::setScreenMode(12);
    EXPECT_EQ(platform::inputNumber("N"), c.value) << c.keys;
    std::vector<std::string> messages;
    for (const std::string& line : platform::textLines())
      if (line == "Overflow" || line == "Redo from start") messages.push_back(line);
    EXPECT_EQ(messages, c.messages) << c.keys;
  }
}

TEST(InputNumber, ShowsPromptEchoAndAsksAgainOnItsOwnLines) {
  testsupport::Machine machine;
  machine.host.keys = "40000\r12\r";
  platform::setScreenMode(12);
  platform::inputNumber("ANGLE");
  const auto lines = platform::textLines();
  EXPECT_EQ(lines[0], "ANGLE? 40000");
  EXPECT_EQ(lines[1], "Overflow");
  EXPECT_EQ(lines[2], "Redo from start");
  EXPECT_EQ(lines[3], "ANGLE? 12");
}

TEST(Keyboard, BufferHoldsFifteenKeysAndReadKeyGivesExtendedKeysAsTwoBytes) {
  testsupport::Machine machine;
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(platform::pushKey('a'));
  EXPECT_FALSE(platform::pushKey('b'));
  for (int i = 0; i < 15; ++i) EXPECT_EQ(platform::readKey(), "a");
  platform::pushKey(0, 0x48);
  EXPECT_EQ(platform::readKey(), std::string("\0\x48", 2));
  EXPECT_NE(machine.trace.str().find("key 00 48"), std::string::npos);
}

TEST(Keyboard, AWaitWithNoKeysLeftEndsTheProgramWithStatusThree) {
  testsupport::Machine machine;
  EXPECT_EQ(platform::runProgram([] { platform::waitKey(); }), 3);
}

}  // namespace
