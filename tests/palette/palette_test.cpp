/*
 * Pins down how the palette module moves colours between its store, the VGA DAC and palette files.
 * The store holds two sets of sixteen colours, current and target, and the tests check which set a
 * call changes and whether it reaches the DAC. They look at the store, at the DAC's entries and at
 * the port trace, which alone shows the order of accesses. Runtime errors are compared by message
 * through errorOf, followed in several tests by a check of what had been stored before the
 * failure.
 */
#include "palette/palette.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dac_trace.h"
#include "platform/files.h"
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
using testsupport::errorOf;


// Passes apply as 0, so the DAC keeps its colours and a test can tell store and screen apart.
void storeCurrent(int16_t entry, Colour c) {
  palette::setCurrentColor(entry, static_cast<int16_t>(c.red), static_cast<int16_t>(c.green),
                           static_cast<int16_t>(c.blue), 0);
}

// The counterpart of storeCurrent: it changes the DAC and leaves the store as it was.
void writeDac(int16_t entry, Colour c) {
  palette::writeDacEntry(entry, static_cast<int16_t>(c.red), static_cast<int16_t>(c.green),
                         static_cast<int16_t>(c.blue));
}

class PaletteTest : public testing::Test {
 protected:
  PaletteTest() { palette::createSharedPalette(); }
  void clearTrace() { m.trace.str(""); }

  testsupport::Machine m;
};

TEST_F(PaletteTest, EveryArrayHoldsEntriesZeroToFifteen) {
  auto& p = palette::sharedPalette();
  for (auto* array : {&p.currentRed, &p.currentGreen, &p.currentBlue, &p.targetRed, &p.targetGreen, &p.targetBlue}) {
    EXPECT_EQ((*array)[15], 0);
    // The valid subscripts are 0 to 15 inclusive; one step past either end raises the error
    // instead of touching a neighbouring array.
    EXPECT_EQ(errorOf([&] { (*array)[16] = 1; }), "Subscript out of range");
    EXPECT_EQ(errorOf([&] { (*array)[-1] = 1; }), "Subscript out of range");
  }
}

TEST_F(PaletteTest, DacEntriesAreWrittenAndReadWithTheIndexSetEachTime) {
  palette::writeDacEntry(5, 42, 0, 300);  // 300: the low 8 bits go out
  // 300 is 12Ch, so the byte sent is 2Ch = 44. The DAC keeps six bits of it, and 44 fits in those
  // unchanged.
  EXPECT_EQ(dac(5), (Colour{42, 0, 300 & 0xFF & 63}));
  // The caller chooses the arrays that receive the colour; passing the target arrays lets the last
  // check compare them with the DAC.
  palette::readDacEntry(5, palette::sharedPalette().targetRed, palette::sharedPalette().targetGreen,
                        palette::sharedPalette().targetBlue);
  std::string trace = m.trace.str();
  // 3C8h takes the index for writing, 3C7h the index for reading, and 3C9h carries the components.
  // The search shows only that each line occurs, not the order.
  for (const char* line : {"out 3C8 05", "out 3C9 2A", "out 3C9 00", "out 3C9 2C", "out 3C7 05", "in 3C9 2A"}) {
    EXPECT_NE(trace.find(line), std::string::npos) << line << "\n" << trace;
  }
  EXPECT_EQ(target(5), dac(5));
}

struct BrightnessCase {
  int16_t intensity, level, shown;
};

TEST_F(PaletteTest, BrightnessScalesToTheNearestUnit) {
  // The shown value is intensity * level / 63, rounded: 31/63 = 0.49 gives 0, 32/63 = 0.51 gives
  // 1, and 40 * 20 / 63 = 12.7 gives 13.
  const BrightnessCase cases[] = {
      {1, 31, 0}, {1, 32, 1}, {63, 32, 32}, {40, 20, 13}, {63, 63, 63}, {17, 63, 17}, {63, 0, 0}, {62, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.intensity << " at level " << c.level);
    for (int16_t entry = 0; entry <= 15; ++entry) storeCurrent(entry, {c.intensity, 0, c.intensity});
    palette::setPaletteBrightness(c.level);
    for (int entry = 0; entry <= 15; ++entry) {
      EXPECT_EQ(dac(entry), (Colour{c.shown, 0, c.shown}));
      // Brightness affects the screen only. Because the stored colours stay at full strength, a
      // later call scales from them and not from the dimmed picture.
      EXPECT_EQ(current(entry), (Colour{c.intensity, 0, c.intensity}));
    }
  }
}

TEST_F(PaletteTest, BrightnessWritesEntriesInOrderOneSequenceEach) {
  for (int16_t entry = 0; entry <= 15; ++entry) storeCurrent(entry, sample(entry));
  clearTrace();
  palette::setPaletteBrightness(63);
  auto steps = stepsOf(m.trace.str());
  ASSERT_TRUE(steps.malformed.empty());
  // No wait request is made, so every write lands in the part after the last wait.
  ASSERT_EQ(steps.afterLastWait.size(), 16u);
  for (int entry = 0; entry <= 15; ++entry) {
    EXPECT_EQ(steps.afterLastWait[entry].entry, entry);
    EXPECT_EQ(steps.afterLastWait[entry].colour, sample(entry));
  }
}

struct RangeCase {
  int16_t first, last, firstAfter, lastAfter;
};

TEST_F(PaletteTest, ReadDacRangeCopiesTheEntriesInOrder) {
  // Reversed ends are put in order: 9 and 3 read entries 3 to 9.
  const RangeCase cases[] = {{0, 15, 0, 15}, {15, 0, 0, 15}, {5, 5, 5, 5}, {9, 3, 3, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
    palette::createSharedPalette();
    for (int16_t entry = 0; entry <= 15; ++entry) writeDac(entry, sample(entry));
    clearTrace();
    // readDacRange takes its ends by reference and may exchange them, so it gets copies that can
    // be inspected afterwards.
    int16_t first = c.first;
    int16_t last = c.last;
    palette::readDacRange(first, last);
    EXPECT_EQ(first, c.firstAfter);
    EXPECT_EQ(last, c.lastAfter);
    std::vector<int> readIndexes;
    for (const auto& e : eventsOf(m.trace.str())) {
      if (e.what == "out" && e.port == 0x3C7) readIndexes.push_back(e.value);
    }
    std::vector<int> expected;
    for (int entry = c.firstAfter; entry <= c.lastAfter; ++entry) expected.push_back(entry);
    EXPECT_EQ(readIndexes, expected);
    for (int entry = 0; entry <= 15; ++entry) {
      bool inRange = entry >= c.firstAfter && entry <= c.lastAfter;
      EXPECT_EQ(current(entry), (inRange ? sample(entry) : Colour{0, 0, 0})) << entry;
      // Only the current colours are filled; the target set stays at zero.
      EXPECT_EQ(target(entry), (Colour{0, 0, 0}));
    }
  }
}

TEST_F(PaletteTest, ReadDacRangePastFifteenStoresWhatCameBefore) {
  for (int16_t entry = 0; entry <= 15; ++entry) writeDac(entry, sample(entry));
  clearTrace();
  int16_t first = 0;
  int16_t last = 16;
  // The range is not checked beforehand: entries 0 to 15 are read and stored before entry 16
  // raises the error.
  EXPECT_EQ(errorOf([&] { palette::readDacRange(first, last); }), "Subscript out of range");
  for (int entry = 0; entry <= 15; ++entry) EXPECT_EQ(current(entry), sample(entry)) << entry;
  // Entry 16's index went out and its red byte was read when the store failed.
  auto events = eventsOf(m.trace.str());
  // Without this guard, size() - 2 would wrap round to a huge index on a shorter trace.
  ASSERT_GE(events.size(), 2u);
  const auto& index = events[events.size() - 2];
  const auto& red = events.back();
  EXPECT_EQ(index.what, "out");
  EXPECT_EQ(index.port, 0x3C7);
  EXPECT_EQ(index.value, 16);
  EXPECT_EQ(red.what, "in");
  // This being the last event, green and blue of entry 16 were never read: the failed red store
  // ended the call.
  EXPECT_EQ(red.port, 0x3C9);
}

std::string paletteNumbers(const char* between, const char* everyThird) {
  std::string text;
  for (int entry = 0; entry <= 15; ++entry) {
    Colour c = sample(entry);
    int parts[3] = {c.red, c.green, c.blue};
    for (int k = 0; k < 3; ++k) {
      // `everyThird` precedes each red component except the first, and `between` precedes green
      // and blue. With "," and "\r\n" the text begins 3,63,0 and then 7,59,7 on the next line.
      if (!text.empty()) text += k == 0 ? everyThird : between;
      text += std::to_string(parts[k]);
    }
  }
  return text + "\r\n";
}

TEST_F(PaletteTest, PaletteFilesLaidOutAnyWayGiveTheSameStore) {
  m.useTempDir();
  const std::string layouts[] = {
      paletteNumbers("\r\n", "\r\n"),  // one number a line
      paletteNumbers(",", ","),        // all on one line
      paletteNumbers(" ", "\r\n"),     // a triple a line
      paletteNumbers(", ", "\n"),
  };
  for (const auto& text : layouts) {
    palette::createSharedPalette();
    // The 9s are a marker: loading must replace the current colours and leave these alone.
    for (int16_t entry = 0; entry <= 15; ++entry) palette::setTargetColor(entry, 9, 9, 9);
    m.writeFile("QEL.PAL", text);
    clearTrace();
    palette::loadPaletteFile("QEL.PAL");
    for (int entry = 0; entry <= 15; ++entry) {
      EXPECT_EQ(current(entry), sample(entry)) << text;
      EXPECT_EQ(target(entry), (Colour{9, 9, 9}));
    }
    // "out 3C" matches a write to any of the ports 3C7h, 3C8h and 3C9h.
    EXPECT_EQ(m.trace.str().find("out 3C"), std::string::npos) << "the DAC is not touched";
  }
}

TEST_F(PaletteTest, PaletteFileCountsOfNumbers) {
  m.useTempDir();
  std::string full = paletteNumbers(",", ",");
  // Dropping the closing line end and adding three numbers makes 51; the load takes the first 48
  // and ignores the rest.
  m.writeFile("LONG.PAL", full.substr(0, full.size() - 2) + ",7,8,9\r\n");
  palette::loadPaletteFile("LONG.PAL");
  for (int entry = 0; entry <= 15; ++entry) EXPECT_EQ(current(entry), sample(entry));

  palette::createSharedPalette();
  storeCurrent(15, {50, 51, 52});
  m.writeFile("SHORT.PAL", full.substr(0, full.rfind(',')));  // 47 numbers
  EXPECT_EQ(errorOf([] { palette::loadPaletteFile("SHORT.PAL"); }), "Input past end of file");
  for (int entry = 0; entry <= 14; ++entry) EXPECT_EQ(current(entry), sample(entry));
  // The file still has red and green for entry 15, yet the old colour survives whole, so a triple
  // is stored only once all three numbers are read.
  EXPECT_EQ(current(15), (Colour{50, 51, 52}));

  EXPECT_EQ(errorOf([] { palette::loadPaletteFile("NONE.PAL"); }), "File not found");
}

TEST_F(PaletteTest, PaletteFileTakesTheLowestFreeNumber) {
  m.useTempDir();
  m.writeFile("QEL.PAL", paletteNumbers(",", "\r\n"));
  m.writeFile("3D.DAT", "11,12\r\n");
  // File 1 is held open in the middle of a line, so a load that used a fixed number 1 would
  // disturb it.
  platform::openFile("3D.DAT", 'I', 1);
  EXPECT_EQ(platform::readFileNumber(1), 11);
  palette::loadPaletteFile("QEL.PAL");
  EXPECT_EQ(current(15), sample(15));
  EXPECT_EQ(platform::readFileNumber(1), 12) << "file 1 stays open where it was";
  EXPECT_EQ(platform::freeFileNumber(), 2) << "the palette file is closed";
}

struct ApplyCase {
  int16_t apply;
  bool shown;
};

TEST_F(PaletteTest, SetCurrentColorShowsOnlyWhenApplyIsOne) {
  // The value must be exactly 1; other nonzero values such as 2 and -1 store the colour without
  // showing it.
  const ApplyCase cases[] = {{0, false}, {1, true}, {2, false}, {-1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.apply);
    // Each pass resets the DAC entry, or the colour shown by the apply = 1 case would still be
    // there for the next one.
    writeDac(7, {1, 2, 3});
    palette::setCurrentColor(7, 30, 31, 32, c.apply);
    EXPECT_EQ(current(7), (Colour{30, 31, 32}));
    EXPECT_EQ(dac(7), (c.shown ? Colour{30, 31, 32} : Colour{1, 2, 3}));
  }
}

TEST_F(PaletteTest, ColoursOutsideTheStoreStoreNothing) {
  clearTrace();
  EXPECT_EQ(errorOf([] { palette::setCurrentColor(16, 1, 2, 3, 1); }), "Subscript out of range");
  EXPECT_EQ(errorOf([] { palette::setTargetColor(-1, 1, 2, 3); }), "Subscript out of range");
  // Even with apply 1 nothing goes out, so the subscript error comes before the DAC write.
  EXPECT_EQ(m.trace.str().find("out 3C"), std::string::npos);

  // The entry is checked but the components are not: 70 and -2 lie outside the DAC's 0..63 and are
  // kept as given.
  palette::setTargetColor(15, 70, -2, 63);  // stored unchecked
  EXPECT_EQ(target(15), (Colour{70, -2, 63}));
  EXPECT_EQ(current(15), (Colour{0, 0, 0}));
  EXPECT_EQ(m.trace.str().find("out 3C"), std::string::npos);
}

TEST_F(PaletteTest, NudgeDisplayStartLeavesTheStartAtZero) {
  clearTrace();
  palette::nudgeDisplayStart();
  std::vector<std::pair<int, int>> writes;
  for (const auto& e : eventsOf(m.trace.str())) {
    if (e.what == "out") writes.emplace_back(e.port, e.value);
  }
  // CRT controller registers 0Ch and 0Dh hold the high and low byte of the display start. It is
  // set to 00F0h and then back to 0, so the final value alone would not reveal the nudge.
  const std::vector<std::pair<int, int>> expected = {
      {0x3D4, 0x0C}, {0x3D5, 0x00}, {0x3D4, 0x0D}, {0x3D5, 0xF0},
      {0x3D4, 0x0C}, {0x3D5, 0x00}, {0x3D4, 0x0D}, {0x3D5, 0x00},
  };
  EXPECT_EQ(writes, expected);
  EXPECT_EQ(platform::displayStart(), 0);
}

}  // namespace
