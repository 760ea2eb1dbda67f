#include <gtest/gtest.h>

#include "platform/integer.h"
#include "support/machine.h"

namespace {

TEST(Integer, RoundsHalfToEven) {
  const std::vector<std::pair<double, int64_t>> cases = {
      {0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {-47.82, -48}};
  for (auto [v, r] : cases) EXPECT_EQ(platform::roundHalfEven(v), r) << v;
}

TEST(Integer, SixteenBitSumsAndProductsWrap) {
  EXPECT_EQ(platform::add16(32767, 1), -32768);
  EXPECT_EQ(platform::mul16(200, 200), -25536);
  EXPECT_EQ(platform::wrap16(65535), -1);
}

TEST(Integer, ToInt16RaisesOverflowOutsideTheRange) {
  EXPECT_EQ(platform::toInt16(32767.4), 32767);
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
  for (const char* text : {"", " ", "-", ".", "1 2", "1e", "x1", "1,2"}) EXPECT_FALSE(platform::parseNumber(text, v)) << text;
}

}  // namespace
