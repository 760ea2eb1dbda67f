// Code page 437 both ways: every byte through its character and back, ASCII
// as itself, and characters the PC cannot show; UTF-8 read strictly.
#include <gtest/gtest.h>

#include <string>

#include "platform/cp437.h"

namespace {

TEST(Cp437, EveryByteComesBackFromItsCharacterAndAsciiIsItself) {
  for (int b = 1; b < 256; ++b) {
    EXPECT_EQ(platform::unicodeToCp437(platform::cp437ToUnicode(static_cast<uint8_t>(b))), b) << b;
  }
  for (char32_t c = 0; c < 0x80; ++c) EXPECT_EQ(platform::unicodeToCp437(c), c) << static_cast<int>(c);
  EXPECT_EQ(platform::unicodeToCp437(U'\u263A'), 1);  // the picture of byte 1
  EXPECT_EQ(platform::unicodeToCp437(U'\u00E9'), 0x82);
  EXPECT_EQ(platform::unicodeToCp437(U'\u4E00'), std::nullopt);
  EXPECT_EQ(platform::unicodeToCp437(U'\u20AC'), std::nullopt);
}

TEST(Utf8, DecodesEveryLengthAndItsEdges) {
  struct Case {
    std::string bytes;
    char32_t character;
  };
  const Case cases[] = {
      {"A", U'A'},           {"\x7F", 0x7F},           {"\xC2\x80", 0x80},          {"\xDF\xBF", 0x7FF},
      {"\xE0\xA0\x80", 0x800}, {"\xED\x9F\xBF", 0xD7FF}, {"\xEE\x80\x80", 0xE000},  {"\xEF\xBF\xBD", 0xFFFD},
      {"\xF0\x90\x80\x80", 0x10000},                 {"\xF4\x8F\xBF\xBF", 0x10FFFF},
  };
  for (const Case& c : cases) {
    size_t pos = 0;
    EXPECT_EQ(platform::decodeUtf8(c.bytes, pos), c.character) << c.bytes;
    EXPECT_EQ(pos, c.bytes.size()) << c.bytes;
    std::string back;
    platform::appendUtf8(back, c.character);
    EXPECT_EQ(back, c.bytes);
  }
}

TEST(Utf8, RefusesMalformedSequencesOneByteAtATime) {
  // Overlong forms (of '0', of U+0000, of U+07FF, of U+FFFF), surrogates,
  // characters past U+10FFFF, stray continuations, cut sequences, bytes no
  // sequence starts with.
  for (const std::string bytes : {"\xC0\xB0", "\xC1\xBF", "\xE0\x80\x80", "\xE0\x9F\xBF", "\xF0\x8F\xBF\xBF",
                                  "\xED\xA0\x80", "\xED\xBF\xBF", "\xF4\x90\x80\x80", "\xF7\xBF\xBF\xBF", "\x80",
                                  "\xBF", "\xE0\xA0", "\xC2", "\xC2" "A", "\xF8\x88\x80\x80\x80", "\xFF"}) {
    size_t pos = 0;
    EXPECT_EQ(platform::decodeUtf8(bytes, pos), std::nullopt) << bytes;
    EXPECT_EQ(pos, 1u) << bytes;
    pos = 0;
    EXPECT_EQ(platform::nextUtf8(bytes, pos), 0xFFFDu) << bytes;
  }
}

TEST(Utf8, SaysWhereTheFirstMalformedSequenceStarts) {
  EXPECT_EQ(platform::malformedUtf8At(""), std::string::npos);
  EXPECT_EQ(platform::malformedUtf8At("x\xEC\x95\x88\xEF\xBF\xBD"), std::string::npos);
  EXPECT_EQ(platform::malformedUtf8At("xx\xC0\xB0" "0"), 2u);
  EXPECT_EQ(platform::malformedUtf8At("\xEC\x95\x88\xED\xA0\x80"), 3u);
}

}  // namespace
