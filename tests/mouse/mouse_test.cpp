/*
 * Runs the mouse module against an emulated interrupt 33h driver and checks both the results
 * handed back and the register values sent to the driver. Each test calls installDriver first,
 * since that decides whether a driver answers and how many buttons it has. The pointer and buttons
 * are then moved through the platform layer, and the driver calls are read back as text from the
 * machine's trace. The release test attaches a host of its own so that the buttons can change
 * while the module is still polling.
 */
#include "mouse/mouse.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/platform.h"
#include "support/machine.h"

namespace {

// A machine whose mouse driver has `buttons` buttons (0: no driver).
class MouseTest : public ::testing::Test {
 protected:
  void installDriver(int buttons) {
    platform::MachineSettings settings;
    settings.mouseButtons = buttons;
    platform::configureMachine(settings);
  }
  // The configuration is global, not part of the fixture, so the defaults go back in for whichever
  // test runs next.
  void TearDown() override { platform::configureMachine(platform::MachineSettings{}); }

  // The mouse-driver calls traced so far, as "ax=.... bx=.... cx=.... dx=....".
  std::vector<std::string> driverCalls() {
    std::vector<std::string> calls;
    std::istringstream lines(machine.trace.str());
    for (std::string line; std::getline(lines, line);) {
      auto at = line.find(" int 33 ");
      // The marker " int 33 " is eight characters long, so the kept text starts at "ax=".
      if (at != std::string::npos) calls.push_back(line.substr(at + 8));
    }
    return calls;
  }

  testsupport::Machine machine;
};

TEST_F(MouseTest, WithoutDriverResetGivesAbsentAndEveryCallIsHarmless) {
  installDriver(0);
  // 99 is neither 0 nor a plausible answer, so a reset that leaves `present` unwritten fails the
  // check.
  int16_t present = 99;
  int16_t buttons = 99;
  mouse::resetMouse(present, buttons);
  EXPECT_EQ(present, 0);

  mouse::hideMousePointer();
  mouse::showMousePointer();
  mouse::setMouseArea(10, 10, 20, 20);
  mouse::waitMouseRelease();
  EXPECT_FALSE(platform::mouseState().installed);
}

TEST_F(MouseTest, ResetReportsTheDriversButtonCount) {
  for (int count : {2, 3}) {
    installDriver(count);
    int16_t present = 0;
    int16_t buttons = 0;
    mouse::resetMouse(present, buttons);
    EXPECT_NE(present, 0);
    EXPECT_EQ(buttons, count);
  }
}

TEST_F(MouseTest, HideAndShowReachTheDriver) {
  installDriver(2);
  mouse::showMousePointer();
  EXPECT_TRUE(platform::mouseState().pointerShown);
  mouse::hideMousePointer();
  EXPECT_FALSE(platform::mouseState().pointerShown);
  // CX and DX hold whatever the last range call left there.
  const std::vector<std::string> calls = driverCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].substr(0, 15), "ax=0001 bx=0000");
  EXPECT_EQ(calls[1].substr(0, 15), "ax=0002 bx=0000");
}

TEST_F(MouseTest, ReadMouseGivesButtonsAndPosition) {
  installDriver(2);
  platform::moveMouse(33, 44);
  // 5 is binary 101: the mask must come back whole, not reduced to pressed or not pressed.
  platform::setMouseButtons(5);
  int16_t buttons = 0;
  int16_t x = 0;
  int16_t y = 0;
  mouse::readMouse(buttons, x, y);
  EXPECT_EQ(buttons, 5);
  EXPECT_EQ(x, 33);
  EXPECT_EQ(y, 44);
}

TEST_F(MouseTest, SetMouseAreaSetsColumnsThenRowsWithWrappingSums) {
  installDriver(2);
  mouse::setMouseArea(0, 0, 639, 479);
  // Each call sends start and start plus extent, in 16 bits: -5 is traced as FFFB and the last row
  // is -5 + 10 = 5.
  mouse::setMouseArea(30000, -5, 5000, 10);
  EXPECT_EQ(driverCalls(), (std::vector<std::string>{
                               "ax=0007 bx=0000 cx=0000 dx=027F",
                               "ax=0008 bx=0000 cx=0000 dx=01DF",
                               "ax=0007 bx=0000 cx=7530 dx=88B8",  // 30000 + 5000 wraps to -30536
                               "ax=0008 bx=0000 cx=FFFB dx=0005",
                           }));
}

TEST_F(MouseTest, SetMouseAreaConfinesThePointerToBothEnds) {
  installDriver(2);
  // Width and height are distances to the last position, so the pointer may stand on column 100 +
  // 20 = 120 itself.
  mouse::setMouseArea(100, 50, 20, 10);
  platform::moveMouse(0, 0);
  EXPECT_EQ(platform::mouseState().x, 100);
  EXPECT_EQ(platform::mouseState().y, 50);
  platform::moveMouse(639, 479);
  EXPECT_EQ(platform::mouseState().x, 120);
  EXPECT_EQ(platform::mouseState().y, 60);
}

TEST_F(MouseTest, MouseInAreaCountsAllFourEdgesAsInside) {
  installDriver(2);
  struct Case {
    int16_t x, y, width, height;
    int pointerX, pointerY, buttons;
    int16_t inside;
  };
  const Case cases[] = {
      {100, 50, 20, 10, 100, 50, 0, 1},  // upper-left corner
      {100, 50, 20, 10, 120, 60, 0, 1},  // lower-right corner
      {100, 50, 20, 10, 110, 55, 0, 1},
      {100, 50, 20, 10, 121, 60, 0, 0},  // one past the right edge
      {100, 50, 20, 10, 120, 61, 0, 0},  // one below the bottom edge
      {100, 50, 20, 10, 99, 55, 0, 0},   // one left of the left edge
      {100, 50, 20, 10, 110, 49, 0, 0},  // one above the top edge
      {100, 50, 20, 10, 110, 55, 1, 1},  // buttons are ignored
      {100, 50, 20, 10, 110, 55, 7, 1},
      {200, 100, 0, 0, 200, 100, 0, 1},  // an empty area holds its one point
      {200, 100, 0, 0, 201, 100, 0, 0},
      {200, 100, 0, 0, 200, 101, 0, 0},
      {200, 100, 0, 0, 199, 100, 0, 0},
      {200, 100, -1, 0, 200, 100, 0, 0},  // a negative width holds nothing
  };
  for (const Case& c : cases) {
    platform::moveMouse(c.pointerX, c.pointerY);
    platform::setMouseButtons(c.buttons);
    // Both ends are compared inclusively. Width -1 puts the right end at 199, left of the start at
    // 200, so no column can satisfy both.
    EXPECT_EQ(mouse::mouseInArea(c.x, c.y, c.width, c.height), c.inside)
        << "area " << c.x << "," << c.y << " " << c.width << "x" << c.height << ", pointer " << c.pointerX << ","
        << c.pointerY;
  }
  EXPECT_EQ(driverCalls().size(), std::size(cases));  // one driver call each
}

// Holds the buttons down for the first `heldPolls` driver calls.
class ReleasingHost : public testsupport::TestHost {
 public:
  void poll() override {
    // Counting comes before the comparison: with heldPolls 5, polls 1 to 5 report a held button
    // and poll 6 the release.
    ++polls;
    platform::setMouseButtons(polls <= heldPolls ? 1 : 0);
  }
  int heldPolls = 0;
  int polls = 0;
};

TEST_F(MouseTest, WaitMouseReleaseAsksAtLeastOnceAndWaitsWhileAButtonIsHeld) {
  installDriver(2);
  for (int held : {0, 5}) {
    ReleasingHost host;
    host.heldPolls = held;
    platform::attachHost(host);
    mouse::waitMouseRelease();
    EXPECT_EQ(host.polls, held + 1);
    // `host` dies at the end of this pass, so the machine's own host must be attached again before
    // that.
    platform::attachHost(machine.host);
  }
}

}  // namespace
