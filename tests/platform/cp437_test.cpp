// Code page 437 both ways: every byte through its character and back, ASCII
// as itself, and characters the PC cannot show.
#include <gtest/gtest.h>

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

}  // namespace
