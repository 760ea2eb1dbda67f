#include "delay/delay.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/clock.h"
#include "platform/host.h"
#include "support/machine.h"

namespace {

constexpr uint64_t kSecond = 1'000'000;

size_t countOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

struct MicrosecondCase {
  int16_t microseconds;
  const char* request;
  uint64_t waited;
};

TEST(WaitMicroseconds, AsksTheBiosForTheUnsignedCount) {
  const MicrosecondCase cases[] = {
      {0, "int 15 ax=8600 bx=0000 cx=0000 dx=0000", 0},
      {10000, "int 15 ax=8600 bx=0000 cx=0000 dx=2710", 10000},
      {2500, "int 15 ax=8600 bx=0000 cx=0000 dx=09C4", 2500},
      {-1, "int 15 ax=8600 bx=0000 cx=0000 dx=FFFF", 65535},
      {-32768, "int 15 ax=8600 bx=0000 cx=0000 dx=8000", 32768},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.microseconds);
    testsupport::Machine m;
    delay::waitMicroseconds(c.microseconds);
    std::string trace = m.trace.str();
    EXPECT_EQ(countOf(trace, " int 15 "), 1u) << trace;
    EXPECT_NE(trace.find(c.request), std::string::npos) << trace;
    EXPECT_EQ(m.host.clock, c.waited);
  }
}

struct TickCase {
  int seconds;      // of the time of day at the start, on a whole second
  int16_t ticks;
  const char* readsAtReturn;
  uint64_t returnsAfter;  // virtual microseconds, to within a few polls
};

// The seconds field turns over half way through each second (it is rounded),
// and every poll of the time of day lets a millisecond pass.
TEST(WaitSecondTicks, CountsChangesOfTheSecondsField) {
  const TickCase cases[] = {
      {7, 1, "07", 0},                   // the first reading counts
      {0, 1, "01", kSecond / 2},         // 00 does not
      {7, 3, "09", kSecond * 3 / 2},     // 07, 08, 09
      {58, 3, "00", kSecond * 3 / 2},    // 58, 59, 00
      {0, 2, "02", kSecond * 3 / 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "second " << c.seconds << ", ticks " << c.ticks);
    testsupport::Machine m;
    platform::setTimeOfDayAtStart((12 * 3600 + 34 * 60 + c.seconds) * kSecond);
    delay::waitSecondTicks(c.ticks);
    uint64_t returned = m.host.clock;
    EXPECT_GE(returned, c.returnsAfter);
    EXPECT_LE(returned, c.returnsAfter + 3000);
    EXPECT_EQ(platform::timeOfDayText().substr(6), c.readsAtReturn);
  }
}

TEST(WaitSecondTicks, ACountBelowOneReturnsAtOnce) {
  for (int16_t ticks : {int16_t{0}, int16_t{-1}, int16_t{-32768}}) {
    testsupport::Machine m;
    platform::setTimeOfDayAtStart(7 * kSecond);
    delay::waitSecondTicks(ticks);
    EXPECT_EQ(m.host.clock, 0u) << ticks;
  }
}

}  // namespace
