// The web page's rules: a link's angle, or why it is none.
#include "host/web/page_rules.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

// The sign is not counted among the four digits, so -9999 is taken while 10000 is refused. A
// leading zero is accepted but adds nothing: 0360 reads as 360.
TEST(PageRules, ALinksAngleIsAWholeNumberOfAtMostFourDigitsButZero) {
  const struct {
    std::string_view text;
    int angle;
    // Empty for an angle that can be used; otherwise the exact wording, and the angle beside it is
    // 0.
    std::string_view fault;
  } cases[] = {
      {"45", 45, ""},
      {"-5", -5, ""},
      {"0360", 360, ""},
      {"9999", 9999, ""},
      {"-9999", -9999, ""},
      {"0", 0, "is 0, which ends the demo"},
      {"-0", 0, "is 0, which ends the demo"},
      {"10000", 0, "has more than 4 digits"},
      {"1e9", 0, "is no whole number of degrees"},
      {"4.5", 0, "is no whole number of degrees"},
      {"abc", 0, "is no whole number of degrees"},
      {"", 0, "is no whole number of degrees"},
      {"-", 0, "is no whole number of degrees"},
      {"+45", 0, "is no whole number of degrees"},
      {" 45", 0, "is no whole number of degrees"},
      {"45 ", 0, "is no whole number of degrees"},
  };
  for (const auto& c : cases) {
    const host::LinkAngle read = host::linkAngle(c.text);
    EXPECT_EQ(read.angle, c.angle) << c.text;
    // Compared as well as the angle, since a 0 alone would not tell which rule refused the text.
    EXPECT_EQ(read.fault, c.fault) << c.text;
  }
}

}  // namespace
