// The DAC and CRT controller ports and the substitute BIOS, DOS and mouse
// driver answers.
#include <gtest/gtest.h>

#include "platform/display.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "support/machine.h"

namespace {

// Indexes are set on separate ports for writing (3C8) and reading (3C7), while the colour values
// pass both ways through 3C9.
TEST(DacPorts, WriteIndexDataAndReadBackWithAdvanceAfterBlue) {
  testsupport::Machine machine;
  platform::portOut(0x3C8, 5);
  // One index write serves six data writes: 10, 20, 30 land in entry 5 and 0xFF, 1, 2 in entry 6.
  // 0xFF & 0x3F gives the 63 expected below.
  for (int v : {10, 20, 30, 0xFF, 1, 2}) platform::portOut(0x3C9, static_cast<int16_t>(v));
  platform::portOut(0x3C7, 5);
  std::vector<int> read;
  for (int i = 0; i < 6; ++i) read.push_back(platform::portIn(0x3C9));
  EXPECT_EQ(read, (std::vector<int>{10, 20, 30, 63, 1, 2}));  // six bits kept; entry 6 follows
  EXPECT_NE(machine.trace.str().find("out 3C8 05"), std::string::npos);
  EXPECT_NE(machine.trace.str().find("in 3C9 0A"), std::string::npos);
}

TEST(CrtPorts, StartAddressFromRegistersCAndD) {
  testsupport::Machine machine;
  // Register 0x0C holds the high byte and 0x0D the low byte: 27 * 256 + 48 = 6960.
  for (auto [reg, value] : {std::pair{0x0C, 27}, {0x0D, 48}}) {
    platform::portOut(0x3D4, static_cast<int16_t>(reg));
    platform::portOut(0x3D5, static_cast<int16_t>(value));
  }
  EXPECT_EQ(platform::displayStart(), 6960);
}

// Issues one interrupt and returns the registers it leaves. callInterrupt may overwrite the number
// it is given, as the test for 256 shows; here that only touches the by-value parameter, so
// callers can pass literals.
platform::RegisterBlock call(int16_t number, int16_t ax, int16_t bx = 0, int16_t cx = 0, int16_t dx = 0) {
  platform::RegisterBlock in, out;
  in.ax = ax;
  in.bx = bx;
  in.cx = cx;
  in.dx = dx;
  platform::callInterrupt(number, in, out);
  return out;
}

TEST(Interrupts, DosVersionAndDisplayCombination) {
  testsupport::Machine machine;
  platform::configureMachine({});
  // AL carries the major version and AH the minor: 0x06 is 6 and 0x16 is 22, so the default
  // machine reports DOS 6.22.
  EXPECT_EQ(static_cast<uint16_t>(call(0x21, 0x3000).ax), 0x1606);
  const auto display = call(0x10, 0x1A00);
  EXPECT_EQ(display.ax & 0xFF, 0x1A);
  EXPECT_EQ(display.bx & 0xFF, 0x08);
  EXPECT_NE(machine.trace.str().find("int 21 ax=3000 bx=0000 cx=0000 dx=0000"), std::string::npos);

  platform::MachineSettings old;
  old.displayCombination = false;
  old.reportedMode = 7;
  platform::configureMachine(old);
  EXPECT_EQ(call(0x10, 0x1A00).ax & 0xFF, 0x00);  // unsupported: AL unchanged
  EXPECT_EQ(call(0x10, 0x1200, 0x10).bx & 0xFF, 0x10);
  EXPECT_EQ(call(0x10, 0x0F00).ax & 0xFF, 7);
  old.egaAnswers = true;
  platform::configureMachine(old);
  // A BL that no longer holds the 0x10 passed in is the sign that the EGA service answered.
  EXPECT_NE(call(0x10, 0x1200, 0x10).bx & 0xFF, 0x10);
  platform::configureMachine({});
}

TEST(Interrupts, NumberAboveTwoFiftyFiveMakesNoCall) {
  testsupport::Machine machine;
  // A variable rather than a literal, because the refused call reports back by writing -1 into it.
  int16_t number = 256;
  platform::RegisterBlock in, out;
  // A marker value: finding 77 afterwards shows that the output registers were not written.
  out.ax = 77;
  platform::callInterrupt(number, in, out);
  EXPECT_EQ(number, -1);
  EXPECT_EQ(out.ax, 77);
}

TEST(Interrupts, BiosWaitAdvancesTheClockByCxDx) {
  testsupport::Machine machine;
  // The wait is CX * 65536 + DX microseconds. DX = -1 has the bits FFFFh, so with CX = 0 the clock
  // must move by 65535, not backwards by 1.
  call(0x15, static_cast<int16_t>(0x8600), 0, 0, -1);
  EXPECT_EQ(machine.host.clock, 65535u);
  EXPECT_NE(machine.trace.str().find("wait 65535"), std::string::npos);
}

TEST(Interrupts, MouseDriverAbsentAndPresent) {
  testsupport::Machine machine;
  platform::configureMachine({});
  EXPECT_EQ(call(0x33, 0).ax, 0);

  platform::MachineSettings withMouse;
  withMouse.mouseButtons = 3;
  platform::configureMachine(withMouse);
  const auto reset = call(0x33, 0);
  EXPECT_EQ(reset.ax, -1);
  EXPECT_EQ(reset.bx, 3);
  call(0x33, 7, 0, 100, 50);  // range given backwards is taken in order
  // The range 100, 50 is held as 50 to 100, so column 600 is pulled back to 100.
  platform::moveMouse(600, 10);
  EXPECT_EQ(call(0x33, 3).cx, 100);
  call(0x33, 1);
  EXPECT_TRUE(platform::mouseState().pointerShown);
  call(0x33, 2);
  EXPECT_FALSE(platform::mouseState().pointerShown);
  platform::configureMachine({});
}

TEST(Clock, TimeOfDayRoundsSecondsUpAtFiftyHundredths) {
  testsupport::Machine machine;
  platform::setTimeOfDayAtStart((23ull * 3600 + 59 * 60 + 58) * 1'000'000 + 488'000);
  EXPECT_EQ(platform::timeOfDayText(), "23:59:58");  // 58.489 s
  machine.host.clock = 11'000;
  EXPECT_EQ(platform::timeOfDayText(), "23:59:59");  // 58.500 s
  // 1.6 s after 23:59:58.488 is just past midnight, so the text has to wrap instead of reaching
  // 24:00:00.
  machine.host.clock = 1'600'000;
  EXPECT_EQ(platform::timeOfDayText(), "00:00:00");
  platform::setTimeOfDayAtStart(0);
}

TEST(Clock, RunsOfWaitsKeepAbsoluteDeadlines) {
  testsupport::Machine machine;
  // The 300 spent before a wait counts towards it: the first wait runs from 300 to 10,000, not to
  // 10,300, and ten of them end at 100,000.
  for (int i = 0; i < 10; ++i) {
    machine.host.clock += 300;  // time spent between the waits
    platform::waitOnClock(10'000);
  }
  EXPECT_EQ(machine.host.clock, 100'000u);  // not 103,000
}

}  // namespace
