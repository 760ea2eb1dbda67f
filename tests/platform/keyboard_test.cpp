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
  // Halves go to the even neighbour, so 44.5 gives 44 and 45.5 gives 46. Backspace takes back one
  // character: 12, then \b and 3, reads as 13. An entry with no number in it counts as 0 and is
  // not asked again. The Esc literal is split in two because \x1b7 would be read as one longer hex
  // escape.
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
    // All the keys are loaded before the call, so an entry that is refused finds the next one
    // already there: 40000 is turned down and 5 is then taken from the same string.
    machine.host.keys = c.keys;
    platform::setScreenMode(12);
    EXPECT_EQ(platform::inputNumber("N"), c.value) << c.keys;
    std::vector<std::string> messages;
    // Only whole lines equal to a message count, which passes over the lines holding the prompt
    // and its echo. The order is kept, so Overflow has to come before Redo from start.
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
  // The sixteenth key is refused and not stored in place of an older one: the fifteen reads that
  // follow all give "a".
  EXPECT_FALSE(platform::pushKey('b'));
  for (int i = 0; i < 15; ++i) EXPECT_EQ(platform::readKey(), "a");
  platform::pushKey(0, 0x48);
  // The length is given because the first byte is zero, and a string built from the bare literal
  // would end there and be empty.
  EXPECT_EQ(platform::readKey(), std::string("\0\x48", 2));
  EXPECT_NE(machine.trace.str().find("key 00 48"), std::string::npos);
}

// A zero character marks a key that has no character of its own and is told apart by its scan code
// alone, such as Up with 0x48.
struct NamedKeyCase {
  const char* name;
  uint8_t character, scanCode;
};

TEST(ScanCodes, NamedKeysAsTheBiosReportsThem) {
  const NamedKeyCase cases[] = {
      {"Enter", 0x0D, 0x1C},     {"Ctrl+Enter", 0x0A, 0x1C}, {"Esc", 0x1B, 0x01},     {"Backspace", 0x08, 0x0E},
      {"Ctrl+Backspace", 0x7F, 0x0E}, {"Tab", 0x09, 0x0F},   {"Shift+Tab", 0, 0x0F},  {"Space", 0x20, 0x39},
      {"Up", 0, 0x48},           {"Down", 0, 0x50},          {"Left", 0, 0x4B},       {"Right", 0, 0x4D},
      {"Home", 0, 0x47},         {"End", 0, 0x4F},           {"PgUp", 0, 0x49},       {"PgDn", 0, 0x51},
      {"Ins", 0, 0x52},          {"Del", 0, 0x53},           {"F1", 0, 0x3B},         {"F10", 0, 0x44},
      {"Shift+F1", 0, 0x54},     {"Shift+F10", 0, 0x5D},     {"Ctrl+F1", 0, 0x5E},    {"Ctrl+F10", 0, 0x67},
      {"Alt+F1", 0, 0x68},       {"Alt+F10", 0, 0x71},
  };
  for (const NamedKeyCase& c : cases) {
    EXPECT_EQ(platform::namedKey(c.name), (platform::PcKey{c.character, c.scanCode})) << c.name;
  }
  // Names match by exact case, so "up" is unknown although "Up" is in the table. A modifier is
  // accepted only in the combinations the table has: Shift+Tab is known, Shift+Up is not.
  for (const char* unknown : {"", "up", "F11", "Shift+Up", "Nope"}) {
    EXPECT_EQ(platform::namedKey(unknown), std::nullopt) << unknown;
  }
}

TEST(ScanCodes, TypedCharactersOnAUsKeyboard) {
  // The scan code belongs to the key and not to the character, so q and Q share 0x10, and / and ?
  // share 0x35.
  const std::pair<char, uint8_t> cases[] = {{'1', 0x02}, {'=', 0x0D}, {'q', 0x10}, {'Q', 0x10}, {']', 0x1B},
                                            {'a', 0x1E}, {'`', 0x29}, {'~', 0x29}, {'\\', 0x2B}, {'/', 0x35},
                                            {'?', 0x35}, {' ', 0x39}, {'\r', 0x1C}, {'\x1B', 0x01}};
  for (const auto& [character, scanCode] : cases) {
    EXPECT_EQ(platform::scanCodeFor(static_cast<uint8_t>(character)), scanCode) << character;
  }
  // Characters no key types alone, and those only a modifier makes.
  for (uint8_t none : {0x00, 0x0A, 0x7F, 0xF8}) EXPECT_EQ(platform::scanCodeFor(none), 0) << int(none);
}

TEST(Keyboard, AWaitWithNoKeysLeftEndsTheProgramWithStatusThree) {
  testsupport::Machine machine;
  // runProgram hands the status back as its result, so the end of the program can be checked
  // without ending the test process.
  EXPECT_EQ(platform::runProgram([] { platform::waitKey(); }), 3);
}

// A host that notes what the program reads the keyboard for each time it
// is asked, then types the next key.
class NotingHost : public testsupport::TestHost {
 public:
  void keyboardEmpty() override {
    // The read has to be noted during this call, as keyboardRead() gives none outside it. The base
    // class then supplies the key the program is after.
    reads.push_back(platform::keyboardRead());
    TestHost::keyboardEmpty();
  }
  std::vector<platform::KeyboardRead> reads;
};

TEST(Keyboard, TellsTheHostWhetherTheProgramLooksWaitsForAKeyOrInputsANumber) {
  using platform::KeyboardRead;
  testsupport::Machine machine;
  NotingHost host;
  host.keys = "ab45\r";
  platform::attachHost(host);
  EXPECT_EQ(platform::keyboardRead(), KeyboardRead::none);
  EXPECT_EQ(platform::readKey(), "a");
  EXPECT_EQ(platform::waitKey(), "b");
  EXPECT_EQ(platform::inputNumber("N"), 45);
  EXPECT_EQ(platform::keyboardRead(), KeyboardRead::none) << "outside the host's call";
  // One entry for each of the five keys: readKey looks and gets a, waitKey waits for b, and
  // inputNumber asks three times, for 4, 5 and Enter.
  const std::vector<KeyboardRead> expected{KeyboardRead::look, KeyboardRead::key, KeyboardRead::number,
                                           KeyboardRead::number, KeyboardRead::number};
  EXPECT_EQ(host.reads, expected);
  // A key already waiting asks the host nothing.
  platform::pushKey('c');
  EXPECT_EQ(platform::waitKey(), "c");
  EXPECT_EQ(host.reads.size(), expected.size());
  // Locals are destroyed in reverse order, so host goes before machine. Attaching the machine's
  // own host first keeps the platform from being left with one that is gone.
  platform::attachHost(machine.host);
}

}  // namespace
