/*
 * Checks the palette fades by replaying the port trace, which stepsOf cuts at each interrupt 15h
 * wait, so that steps[k] is the picture shown before wait k. fadeIn and fadeOut scale the stored
 * current colours through 64 levels and leave the store alone. The tinted-gray, colour and target
 * fades instead walk the stored colours one unit at a time, in 63 steps, and change them. A
 * typical test fills store and screen with show, clears the trace so that setup writes don't count
 * as a step, runs a fade, and compares current, target and DAC.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "dac_trace.h"
#include "palette/palette.h"
#include "platform/pc.h"
#include "support/machine.h"

namespace {

using palettetest::Colour;
using palettetest::current;
using palettetest::dac;
using palettetest::sample;
using palettetest::target;
using palettetest::eventsOf;
using palettetest::stepsOf;


int16_t i16(int v) { return static_cast<int16_t>(v); }

// The store and the DAC both showing `colour(entry)`.
template <typename F>
void show(F colour) {
  for (int entry = 0; entry <= 15; ++entry) {
    Colour c = colour(entry);
    // The final 1 makes the call write the DAC as well; with 0 only the store would change.
    palette::setCurrentColor(i16(entry), i16(c.red), i16(c.green), i16(c.blue), 1);
  }
}

class FadeTest : public testing::Test {
 protected:
  // The palette is shared by the whole program, so each test starts with a new one. The member `m`
  // is constructed before this body runs, so the machine is already there.
  FadeTest() { palette::createSharedPalette(); }
  void clearTrace() { m.trace.str(""); }

  testsupport::Machine m;
};

TEST_F(FadeTest, FadeInStepsFromBlackToTheStoreWithAWaitAfterEachStep) {
  show(sample);
  clearTrace();
  uint64_t start = m.host.clock;
  palette::fadeIn(10000);
  // 64 waits of 10000 microseconds each.
  EXPECT_EQ(m.host.clock - start, 640000u);

  std::string trace = m.trace.str();
  auto steps = stepsOf(trace);
  EXPECT_TRUE(steps.malformed.empty());
  EXPECT_TRUE(steps.afterLastWait.empty()) << "the last step ends with its wait";
  ASSERT_EQ(steps.steps.size(), 64u);
  int waits = 0;
  for (const auto& e : eventsOf(trace)) {
    if (e.what == "wait") {
      ++waits;
      EXPECT_EQ(e.value, 10000);
    }
  }
  EXPECT_EQ(waits, 64);
  size_t requests = 0;
  // The BIOS wait (AH=86h) takes its microseconds in CX:DX, and 10000 is 2710h, so the high word
  // stays 0.
  for (size_t at = trace.find("int 15 ax=8600 bx=0000 cx=0000 dx=2710"); at != std::string::npos;
       at = trace.find("int 15 ax=8600 bx=0000 cx=0000 dx=2710", at + 1)) {
    ++requests;
  }
  EXPECT_EQ(requests, 64u);

  for (int level = 0; level <= 63; ++level) {
    const auto& step = steps.steps[level];
    ASSERT_EQ(step.size(), 16u) << level;
    for (int entry = 0; entry <= 15; ++entry) EXPECT_EQ(step[entry].entry, entry);
  }
  // Entry 15 is (63, 3, 41): each level shows v * level / 63 rounded.
  EXPECT_EQ(steps.steps[0][15].colour, (Colour{0, 0, 0}));
  // At level 1, 3/63 rounds to 0 and 41/63 = 0.65 to 1. At level 32, 3 * 32 / 63 = 1.52 gives 2
  // and 41 * 32 / 63 = 20.8 gives 21.
  EXPECT_EQ(steps.steps[1][15].colour, (Colour{1, 0, 1}));
  EXPECT_EQ(steps.steps[32][15].colour, (Colour{32, 2, 21}));
  for (int entry = 0; entry <= 15; ++entry) {
    EXPECT_EQ(steps.steps[0][entry].colour, (Colour{0, 0, 0}));
    EXPECT_EQ(steps.steps[63][entry].colour, sample(entry));
    EXPECT_EQ(current(entry), sample(entry));
  }
}

TEST_F(FadeTest, FadeOutLeavesTheStoreAndFadeInBringsItBack) {
  show(sample);
  clearTrace();
  palette::fadeOut(10000);
  auto steps = stepsOf(m.trace.str());
  ASSERT_EQ(steps.steps.size(), 64u);
  for (int entry = 0; entry <= 15; ++entry) {
    // The levels run downwards here: the first step is still the full picture and the 64th is
    // black.
    EXPECT_EQ(steps.steps[0][entry].colour, sample(entry));
    EXPECT_EQ(steps.steps[63][entry].colour, (Colour{0, 0, 0}));
    EXPECT_EQ(dac(entry), (Colour{0, 0, 0}));
    EXPECT_EQ(current(entry), sample(entry));
  }
  // This works only because fadeOut left the current colours intact; the screen itself no longer
  // holds them.
  palette::fadeIn(0);
  for (int entry = 0; entry <= 15; ++entry) EXPECT_EQ(dac(entry), sample(entry));
}

TEST_F(FadeTest, StepTowardMovesOneUnit) {
  struct Case {
    int16_t from, goal, to;
  };
  // The negative cases show that the step is plain signed arithmetic, with no clamping to 0..63.
  const Case cases[] = {{5, 9, 6}, {9, 5, 8}, {7, 7, 7}, {-3, 0, -2}, {0, -3, -1}};
  for (const auto& c : cases) {
    int16_t component = c.from;
    palette::stepToward(component, c.goal);
    EXPECT_EQ(component, c.to) << c.from << " toward " << c.goal;
  }
}

struct GrayCase {
  Colour shown;
  int16_t redLevel, greenLevel, blueLevel;
  Colour goal;
};

TEST_F(FadeTest, TintedGrayGoalsUseSinglePrecisionWeights) {
  // The goals fit gray = 0.30 red + 0.59 green + 0.11 blue, scaled by level / 63 and rounded: pure
  // red 63 gives 18.9, so 19, and gray 40 at level 32 gives 20.3, so 20.
  const GrayCase cases[] = {
      {{63, 63, 63}, 63, 63, 63, {63, 63, 63}},
      {{63, 0, 0}, 63, 63, 63, {19, 19, 19}},
      {{0, 63, 0}, 63, 63, 63, {37, 37, 37}},
      {{0, 0, 63}, 63, 63, 63, {7, 7, 7}},
      // Just above 31.5: decimal weights would land on the half and give 0.
      {{63, 18, 18}, 1, 63, 0, {1, 32, 0}},
      // Exactly 2.5: the even neighbour.
      {{1, 0, 20}, 63, 63, 63, {2, 2, 2}},
      {{40, 40, 40}, 63, 0, 32, {40, 0, 20}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.shown.red << "," << c.shown.green << "," << c.shown.blue);
    palette::createSharedPalette();
    show([&](int entry) { return entry == 6 ? c.shown : Colour{0, 0, 0}; });
    clearTrace();
    palette::fadeToTintedGray(c.redLevel, c.greenLevel, c.blueLevel, 0);
    EXPECT_EQ(current(6), c.goal);
    EXPECT_EQ(dac(6), c.goal);
    // The picture from before the fade ends up in the target colours, where fadeToTarget can find
    // it.
    EXPECT_EQ(target(6), c.shown);
    auto steps = stepsOf(m.trace.str());
    // Components lie in 0..63, so 63 steps of one unit cover the longest distance; shorter ones
    // arrive early and stay.
    ASSERT_EQ(steps.steps.size(), 63u);
    for (const auto& step : steps.steps) EXPECT_EQ(step.size(), 16u);
  }
}

TEST_F(FadeTest, TintedGrayStartsFromTheStoreAndSavesTheScreen) {
  // The store and the screen disagree: the goals come from the screen, the
  // walk from the store.
  show([](int) { return Colour{30, 30, 30}; });
  // This writes the DAC only, so entry 2 is red on the screen but still (30, 30, 30) in the store.
  palette::writeDacEntry(2, 63, 0, 0);
  palette::fadeToTintedGray(63, 63, 63, 0);
  EXPECT_EQ(target(2), (Colour{63, 0, 0}));
  EXPECT_EQ(current(2), (Colour{19, 19, 19}));
  EXPECT_EQ(target(3), (Colour{30, 30, 30}));
}

TEST_F(FadeTest, FadeToColorThenFadeToTargetRestoresThePicture) {
  show(sample);
  clearTrace();
  palette::fadeToColor(0, 0, 0, 10000);
  auto steps = stepsOf(m.trace.str());
  ASSERT_EQ(steps.steps.size(), 63u);
  for (int entry = 0; entry <= 15; ++entry) {
    EXPECT_EQ(current(entry), (Colour{0, 0, 0}));
    EXPECT_EQ(dac(entry), (Colour{0, 0, 0}));
    EXPECT_EQ(target(entry), sample(entry));
  }
  // The goal is the picture that fadeToColor saved, so the two calls must come in this order.
  palette::fadeToTarget(10000);
  for (int entry = 0; entry <= 15; ++entry) {
    EXPECT_EQ(current(entry), sample(entry));
    EXPECT_EQ(dac(entry), sample(entry));
    EXPECT_EQ(target(entry), sample(entry));
  }
}

TEST_F(FadeTest, FadeToTargetAtItsGoalStillTakesEveryStep) {
  show(sample);
  for (int entry = 0; entry <= 15; ++entry) {
    Colour c = sample(entry);
    palette::setTargetColor(i16(entry), i16(c.red), i16(c.green), i16(c.blue));
  }
  clearTrace();
  uint64_t start = m.host.clock;
  palette::fadeToTarget(20000);
  // The duration is the same whatever the distance: 63 steps are shown and waited for even when
  // nothing moves.
  EXPECT_EQ(m.host.clock - start, 63u * 20000u);
  auto steps = stepsOf(m.trace.str());
  ASSERT_EQ(steps.steps.size(), 63u);
  for (const auto& step : steps.steps) {
    ASSERT_EQ(step.size(), 16u);
    for (int entry = 0; entry <= 15; ++entry) EXPECT_EQ(step[entry].colour, sample(entry));
  }
}

TEST_F(FadeTest, AWalkAfterFadeOutStartsFromTheStoreNotFromBlack) {
  show([](int) { return Colour{40, 20, 10}; });
  palette::fadeOut(0);
  clearTrace();
  palette::fadeToColor(0, 0, 0, 0);
  auto steps = stepsOf(m.trace.str());
  ASSERT_EQ(steps.steps.size(), 63u);
  // steps[0] is the picture after one unit of movement, so the black screen jumps up to 39 first.
  // steps[9] follows ten units: 40 - 10, 20 - 10, and blue just reaching 0.
  EXPECT_EQ(steps.steps[0][0].colour, (Colour{39, 19, 9}));
  EXPECT_EQ(steps.steps[9][0].colour, (Colour{30, 10, 0}));
  EXPECT_EQ(target(0), (Colour{0, 0, 0})) << "the black screen was saved";
}

}  // namespace
