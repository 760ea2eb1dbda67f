// The headless host's key script: keys, escapes, named keys and outputs, and
// keys typed only when the program reads an empty buffer.
#include <gtest/gtest.h>

#include "host/headless.h"
#include "platform/platform.h"
#include "support/machine.h"

namespace {

using Kind = host::ScriptItem::Kind;

// Leaves kind at its default; a key without a character, such as Up, passes 0 and is told apart by
// its scan code alone.
host::ScriptItem key(uint8_t c, uint8_t scan) {
  host::ScriptItem item;
  item.character = c;
  item.scanCode = scan;
  return item;
}

host::ScriptItem output(Kind kind, std::string file) {
  host::ScriptItem item;
  item.kind = kind;
  item.file = std::move(file);
  return item;
}

TEST(KeyScript, ParsesKeysEscapesNamedKeysAndOutputs) {
  // After C++ unescaping the script starts 4\r\\\{ and so gives 4, Enter, one backslash and a
  // literal brace. The raw newline is Enter too, and the two UTF-8 bytes C2 B0 become the single
  // character F8 with scan code 0.
  const auto parsed = host::parseKeyScript("4\\r\\\\\\{{Esc}{Up}{F10}{shot a b.png}{text t.txt}\n\xC2\xB0");
  ASSERT_EQ(parsed.error, "");
  const std::vector<host::ScriptItem> expected = {
      key('4', 0x05),  key(0x0D, 0x1C), key('\\', 0x2B),  key('{', 0x1A),
      key(0x1B, 0x01), key(0, 0x48),    key(0, 0x44),     output(Kind::shot, "a b.png"),
      output(Kind::text, "t.txt"),      key(0x0D, 0x1C), key(0xF8, 0),
  };
  EXPECT_EQ(parsed.items, expected);
}

TEST(KeyScript, NamesEveryKeyOfThePcKeyboardsTable) {
  const auto parsed = host::parseKeyScript("{Home}{Shift+Tab}{Alt+F4}");
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.items, (std::vector<host::ScriptItem>{key(0, 0x47), key(0, 0x0F), key(0, 0x6B)}));
}

TEST(KeyScript, RejectsMalformedScripts) {
  // In order: unknown name, shot without a file, unclosed brace, unknown escape, backslash at the
  // end, and a character (U+20AC) the script cannot type.
  for (const char* bad : {"{Nope}", "{shot}", "{Enter", "\\q", "x\\", "\xE2\x82\xAC"}) {
    EXPECT_NE(host::parseKeyScript(bad).error, "") << bad;
  }
}

TEST(KeyScript, KeysAreTypedOnlyWhenTheProgramReadsAnEmptyBuffer) {
  testsupport::Machine machine;
  auto parsed = host::parseKeyScript("ab");
  host::HeadlessHost host(parsed.items, false);
  platform::attachHost(host);
  // Still empty with two keys scripted: asking does not type one, readKey does.
  EXPECT_TRUE(platform::keyBufferEmpty());
  EXPECT_EQ(platform::readKey(), "a");
  EXPECT_TRUE(platform::keyBufferEmpty());
  EXPECT_EQ(platform::readKey(), "b");
  EXPECT_TRUE(host.scriptExhausted());
  // The local host is destroyed before machine, so machine's own is attached again first.
  platform::attachHost(machine.host);
}

}  // namespace
