// The integer rules: rounding, 16-bit wrap, the one-number reader.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>

#include "platform/integer.h"
#include "support/machine.h"

namespace {

TEST(Integer, RoundsHalfToEvenInEveryRoundingMode) {
  // 0.49999999999999994 and 4503599627370497 catch a rounding built on adding 0.5: the first sum
  // comes to 1.0 under FE_TONEAREST, and the second, odd at 2^52 + 1, ties and goes to the even
  // 4503599627370498.
  const std::vector<std::pair<double, int64_t>> cases = {
      {0.5, 0},        {1.5, 2},       {2.5, 2},       {-0.5, 0},       {-1.5, -2},
      {-2.5, -2},      {2.4999, 2},    {2.5001, 3},    {-47.82, -48},   {-0.0, 0},
      {0.49999999999999994, 0},        {-0.49999999999999994, 0},       {4503599627370497.0, 4503599627370497},
      {-4503599627370497.0, -4503599627370497},        {1e300, INT64_MAX}, {-1e300, INT64_MIN},
      {std::nan(""), 0}};
  for (const int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    ASSERT_EQ(std::fesetround(mode), 0);
    for (auto [v, r] : cases) EXPECT_EQ(platform::roundHalfEven(v), r) << v << " in mode " << mode;
  }
  // The rounding mode belongs to the thread, so later tests would inherit FE_TOWARDZERO without
  // this.
  std::fesetround(FE_TONEAREST);
}

TEST(Integer, SixteenBitSumsAndProductsWrap) {
  EXPECT_EQ(platform::add16(32767, 1), -32768);
  // 200 * 200 is 40000, and 40000 - 65536 is -25536.
  EXPECT_EQ(platform::mul16(200, 200), -25536);
  EXPECT_EQ(platform::wrap16(65535), -1);
}

TEST(Integer, ToInt16RaisesOverflowOutsideTheRange) {
  EXPECT_EQ(platform::toInt16(32767.4), 32767);
  // Rounding comes before the range check: 32767.5 ties to the even 32768, which no longer fits,
  // while -32768.5 ties to -32768, which does.
  EXPECT_EQ(testsupport::errorOf([] { platform::toInt16(32767.5); }), "Overflow");
  EXPECT_EQ(platform::toInt16(-32768.5), -32768);
}

TEST(Integer, ParsesOneNumber) {
  double v = 0;
  for (auto [text, value] : std::vector<std::pair<const char*, double>>{
           {"12", 12}, {" -3.5 ", -3.5}, {".5", 0.5}, {"+7.", 7}, {"1E3", 1000}, {"2d-1", 0.2}}) {
    ASSERT_TRUE(platform::parseNumber(text, v)) << text;
    EXPECT_DOUBLE_EQ(v, value) << text;
  }
  // Blanks may surround a number but not split it, and an exponent letter needs digits after it.
  for (const char* text : {"", " ", "-", ".", "1 2", "1e", "x1", "1,2"}) EXPECT_FALSE(platform::parseNumber(text, v)) << text;
}

}  // namespace
