// The interactive host over a toolkit of the test's own (a virtual clock,
// input handed back wait by wait): a key wait's frame at once and a wait
// without a time limit, the changed rows handed over, the turntable's
// frames, notices and snapshots, the end asked for, an error's screen, and
// the keys typed up to a view.
#include "host/kit/interactive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "support/machine.h"

namespace {

using host::Command;
using host::Event;
using host::HostState;
using host::kForever;
using host::RowBand;

// The toolkit: each wait that waits takes the next batch of input; an
// empty batch, or none left with a time to wait for, lets the time pass.
// A wait without a time limit and no input left ends the program (status 9).
class TestToolkit : public host::Toolkit {
 public:
  uint64_t now() override { return clock; }

  // Only a wait whose time lies ahead is noted and takes input, so `waits` tells how the host
  // really slept: without a limit, for a frame, or until some other time.
  host::Woken wait(uint64_t until, bool frame) override {
    host::Woken woken;
    if (until > clock) {
      waits.push_back(until == kForever ? "forever" : frame ? "frame" : "until");
      if (!input.empty()) {
        woken.events = input.front();
        input.pop_front();
        // Time moves only when a batch is empty or none is left; a batch with events wakes the
        // host at the same clock time.
        if (woken.events.empty() && until != kForever) clock = until;
      } else if (until == kForever) {
        // Thrown through the host, this ends a program that would otherwise wait for ever, and its
        // status 9 differs from those the tests expect.
        throw platform::ProgramEnd{9};
      } else {
        clock = until;
      }
    }
    woken.timeCame = until != kForever && clock >= until;
    return woken;
  }

  void present(const host::Presented& presented) override {
    // The screen mode is read at the moment of presenting, as the program may change it before the
    // test looks.
    Shown frame{presented.changed, presented.whole, platform::screenMode(), presented.frame.height};
    presents.push_back(frame);
    placements.push_back(presented.placement);
  }

  void show(const HostState& state) override { states.push_back(state); }

  host::Saved save(std::string_view suggested, std::string_view bytes) override {
    saves.push_back(std::string(suggested) + " " + std::string(bytes));
    return saved;
  }

  struct Shown {
    std::vector<RowBand> changed;
    bool whole;
    int mode;
    int height;
  };

  uint64_t clock = 0;
  // One batch per wait, not per event: keys in the same batch all arrive together.
  std::deque<std::vector<Event>> input;
  std::vector<std::string> waits;
  std::vector<Shown> presents;
  std::vector<host::Placement> placements;
  std::vector<HostState> states;
  std::vector<std::string> saves;
  // What save() answers, set by a test beforehand to play a success or a failure.
  host::Saved saved;
};

Event key(char c) { return Event::typed({static_cast<uint8_t>(c), platform::scanCodeFor(static_cast<uint8_t>(c))}); }
Event enter() { return Event::typed(*platform::namedKey("Enter")); }
Event command(Command c, int status = 0) { return Event::commanded(c, status); }

// The viewer as the turntable meets it: the prompt, a view's key wait,
// again, until 0; the angles taken.
void promptAndViews(std::vector<int>& angles) {
  for (;;) {
    platform::setScreenMode(12);
    const int angle = platform::inputNumber("ANGLE");
    if (angle == 0) return;
    angles.push_back(angle);
    // The pixel's column follows the angle, so each view differs from the one before and has
    // something new to present.
    platform::setPixel(static_cast<int16_t>(angle % 640), 100, 15);
    platform::waitKey();
  }
}

// The host keeps to the toolkit it is built with, so the toolkit is declared first and outlives
// it.
class InteractiveHostTest : public ::testing::Test {
 protected:
  testsupport::Machine machine;
  TestToolkit toolkit;
  host::InteractiveHost host{toolkit};
};

TEST_F(InteractiveHostTest, AKeyWaitShowsItsFrameAtOnceAndWaitsWithoutATimeLimitWithTheRowsThatChanged) {
  toolkit.input = {{key('a')}, {key('b')}};
  const int status = host.run([] {
    platform::setScreenMode(12);
    platform::setPixel(5, 10, 15);
    platform::waitKey();
    platform::setPixel(5, 20, 15);
    platform::setPixel(6, 21, 15);
    platform::setPixel(5, 30, 15);
    platform::waitKey();
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(toolkit.waits, (std::vector<std::string>{"forever", "forever"}));
  ASSERT_GE(toolkit.presents.size(), 2u);
  EXPECT_TRUE(toolkit.presents[0].whole) << "the first frame";
  EXPECT_EQ(toolkit.presents[0].mode, 12);
  EXPECT_FALSE(toolkit.presents[1].whole);
  // Rows 20 and 21 are neighbours and make one band of 2; row 30 stands apart as a band of 1. Row
  // 10, drawn before the first frame, is not told again.
  EXPECT_EQ(toolkit.presents[1].changed, (std::vector<RowBand>{{20, 2}, {30, 1}}));
  // What the program waited for, as the toolkit was told at the wait.
  const auto told = std::find_if(toolkit.states.begin(), toolkit.states.end(),
                                 [](const HostState& s) { return s.waitingForUser; });
  ASSERT_NE(told, toolkit.states.end());
  EXPECT_EQ(told->waiting, host::Waiting::view) << "a wait for one key";
  EXPECT_EQ(told->keyWaits, 1);
  EXPECT_TRUE(toolkit.states.back().ended);
  EXPECT_EQ(toolkit.states.back().exitStatus, 0);
}

TEST_F(InteractiveHostTest, TheTurntableTypesAStepAFrameAndPresentsOnlyTheViews) {
  // The first batch answers the prompt with 40 and the second starts the turntable at that view.
  // The three empty ones let a frame's time pass each, typing 50, 60 and 70. The next command
  // stops it during a fourth frame wait, then Space leaves the view and 0 ends the program.
  toolkit.input = {{key('4'), key('0'), enter()}, {command(Command::turntable)}, {}, {}, {},
                   {command(Command::turntable)}, {key(' ')}, {key('0'), enter()}};
  std::vector<int> angles;
  EXPECT_EQ(host.run([&] { promptAndViews(angles); }), 0);
  EXPECT_EQ(angles, (std::vector<int>{40, 50, 60, 70}));
  EXPECT_EQ(host.feed().stepsTyped(), 3u);
  EXPECT_EQ(std::count(toolkit.waits.begin(), toolkit.waits.end(), "frame"), 4)
      << "three steps, and the frame F9 stopped";
  const bool toldTurning = std::any_of(toolkit.states.begin(), toolkit.states.end(),
                                       [](const HostState& s) { return s.turning && s.steps == 3; });
  EXPECT_TRUE(toldTurning);
  EXPECT_FALSE(toolkit.states.back().turning);
}

TEST_F(InteractiveHostTest, ASnapshotIsSavedThroughTheToolkitAndItsNoticeEndsAfterTwoSeconds) {
  struct Case {
    host::Saved saved;
    const char* notice;
  };
  // A path without an error is a success, an error without a path means no file could be named,
  // and both together mean that writing that file failed; each has its own wording.
  const Case cases[] = {
      {{"shots/taluko-0001.png", ""}, "saved shots/taluko-0001.png"},
      {{"", "shots/ holds taluko-0001.png to taluko-9999.png already"},
       "cannot save a snapshot: shots/ holds taluko-0001.png to taluko-9999.png already"},
      {{"shots/taluko-0002.png", "No space left on device"}, "cannot save shots/taluko-0002.png: No space left on device"},
  };
  for (const Case& c : cases) {
    // These hide the fixture's toolkit and host, so each case starts with the clock at 0 and
    // nothing recorded.
    TestToolkit toolkit;
    toolkit.saved = c.saved;
    // The empty batch stands for the notice's time running out; the two keys then end the
    // program's two waits.
    toolkit.input = {{command(Command::snapshot)}, {}, {key('x')}, {key('y')}};
    host::InteractiveHost host(toolkit);
    host.setSnapshotEncoder([] { return std::string("PNG"); });
    EXPECT_EQ(host.run([] {
      platform::waitKey();
      platform::waitKey();
    }), 0);
    EXPECT_EQ(toolkit.saves, (std::vector<std::string>{"taluko.png PNG"})) << c.notice;
    // The notice, told once with its number, and the wait's end at its end.
    const auto told = std::find_if(toolkit.states.begin(), toolkit.states.end(),
                                   [](const HostState& s) { return !s.notice.empty(); });
    ASSERT_NE(told, toolkit.states.end()) << c.notice;
    EXPECT_EQ(told->notice, c.notice);
    EXPECT_EQ(told->notices, 1u);
    EXPECT_EQ(toolkit.waits, (std::vector<std::string>{"forever", "until", "forever", "forever"}))
        << "woken when the notice ends";
    // No other wait lets time pass, so the clock shows exactly how long the notice stood.
    EXPECT_EQ(toolkit.clock, host::kSnapshotNoticeMicros);
    EXPECT_TRUE(toolkit.states.back().notice.empty()) << c.notice;
  }
}

TEST_F(InteractiveHostTest, TheEndAskedForEndsTheProgramWithItsStatusAndASignalsWins) {
  // All three come in one batch. The 143 must replace the 0 before it and must not be replaced by
  // the 0 after it.
  toolkit.input = {{command(Command::end, 0), command(Command::end, 143), command(Command::end, 0)}};
  EXPECT_EQ(host.run([] { platform::waitKey(); }), 143);
  EXPECT_TRUE(host.endAsked());
  // No input is left, so if the host did wait here the toolkit would throw outside run() and fail
  // the test.
  host.holdFinalScreen();  // returns at once
}

TEST_F(InteractiveHostTest, ARunTimeErrorsScreenIsHeldUntilAKeyWithItsReport) {
  // A redraw wakes the host but is no key, so the error's screen stays and a second wait follows;
  // the tap ends that one.
  toolkit.input = {{command(Command::redraw)}, {command(Command::tap)}};
  EXPECT_EQ(host.run([] { throw platform::RuntimeError(platform::kIllegalFunctionCall, "X.DAT"); }), 1);
  EXPECT_EQ(toolkit.waits, (std::vector<std::string>{"forever", "forever"})) << "a tap is Space there";
  const auto held = std::find_if(toolkit.states.begin(), toolkit.states.end(),
                                 [](const HostState& s) { return s.waitingForUser; });
  ASSERT_NE(held, toolkit.states.end());
  EXPECT_EQ(held->waiting, host::Waiting::errorKey);
  EXPECT_EQ(held->errorReport, "Illegal function call: X.DAT");
  // The report is taken back once the key has come, so the last state told no longer carries it.
  EXPECT_TRUE(toolkit.states.back().errorReport.empty()) << "until the key";
  host.holdFinalScreen();
  EXPECT_EQ(toolkit.waits.size(), 2u) << "the error's screen was held already";
}

TEST_F(InteractiveHostTest, AfterTheEndANewOutputShowsTheLastScreenWholeThere) {
  toolkit.input = {{command(Command::end, 0)}};
  EXPECT_EQ(host.run([] {
    platform::setScreenMode(12);
    platform::waitKey();
  }), 0);
  const size_t before = toolkit.presents.size();
  // The program is over, so this input is for awaitRunAgain: the new output size makes it present
  // once more, and the second batch lets it return.
  toolkit.input = {{Event::outputOf(1077, 808, host::Scaling::sharp)}, {command(Command::runAgain)}};
  host.awaitRunAgain();
  ASSERT_EQ(toolkit.presents.size(), before + 1);
  EXPECT_TRUE(toolkit.presents.back().whole);
  EXPECT_EQ(toolkit.placements.back(), host::place(host::Scaling::sharp, 1077, 808));
}

TEST_F(InteractiveHostTest, GoToViewTypesWhatAUserWouldAndStartsTheTurntable) {
  // Called before run(), so the keys are ready when the program starts. The true asks for the
  // turntable as well, which is why the first batch's command stops it instead of starting it.
  host.goToView(45, true);
  toolkit.input = {{command(Command::turntable)}, {key(' ')}, {key('0'), enter()}};
  std::vector<int> angles;
  EXPECT_EQ(host.run([&] {
    // This stands for an opening that polls for any key without a key wait; goToView has to supply
    // that key too, ahead of the angle.
    while (platform::readKey().empty()) {
    }
    promptAndViews(angles);
  }), 0);
  // A step goes to the next multiple of ten, so 45 is followed by 50 and not by 55.
  EXPECT_EQ(angles, (std::vector<int>{45, 50}));
  EXPECT_EQ(host.feed().stepsTyped(), 1u);
}

}  // namespace
