// The host kit's frame bookkeeping: the refresh's cadence, and the change
// count that says whether a frame would show anything new.
#include "host/kit/frames.h"

#include <gtest/gtest.h>

#include "platform/display.h"
#include "support/machine.h"

namespace {

TEST(FrameClock, KeepsTheCadenceAndRestartsAfterAStretch) {
  constexpr uint64_t kPeriod = 16'666;
  struct Step {
    uint64_t now;
    uint64_t nextAt;
  } steps[] = {
      {1'000, 16'666},     // the first frame: one period after the clock's start
      {17'000, 33'332},    // a little late: the cadence holds
      {33'332, 49'998},    // on time
      {100'000, 116'666},  // a stretch without frames: again from now
      {116'666, 133'332},
  };
  host::FrameClock clock(kPeriod);
  EXPECT_TRUE(clock.due(0));
  for (const Step& s : steps) {
    clock.framePassed(s.now);
    EXPECT_EQ(clock.nextAt(), s.nextAt) << "frame at " << s.now;
    EXPECT_FALSE(clock.due(s.nextAt - 1));
    EXPECT_TRUE(clock.due(s.nextAt));
  }
  clock.dueNow();
  EXPECT_TRUE(clock.due(0));
  clock.setPeriod(10'000);
  clock.framePassed(5);
  EXPECT_EQ(clock.nextAt(), 10'000u) << "after dueNow the cadence starts from 0";
}

TEST(ChangeWatch, MovesWithTheDisplayOnly) {
  testsupport::Machine machine;
  host::ChangeWatch watch;
  EXPECT_TRUE(watch.moved()) << "before the first frame";
  watch.take();
  EXPECT_FALSE(watch.moved());
  platform::pushKey('a');
  platform::moveMouse(10, 10);
  EXPECT_FALSE(watch.moved()) << "keys and the mouse change nothing shown";
  platform::printMessageLine("x");
  EXPECT_TRUE(watch.moved());
  watch.take();
  EXPECT_FALSE(watch.moved());
}

}  // namespace
