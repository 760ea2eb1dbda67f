// The whole demo from the intro to the closing banner, through
// taluko-headless with the bundled data, as a user sees it.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "palette/palette.h"
#include "platform/display.h"
#include "platform/platform.h"
#include "fileio/png_codec.h"
#include "presentation/presentation.h"
#include "support/demo.h"
#include "support/machine.h"
#include "support/runner.h"
#include "text/text.h"
#include "driver/driver.h"

namespace {

using testsupport::kDemoData;

// The trace with runs of equal lines folded into "line *N", times dropped.
std::vector<std::string> foldedEvents(const std::string& trace) {
  std::vector<std::string> events;
  std::vector<int> counts;
  std::istringstream in(trace);
  std::string line;
  while (std::getline(in, line)) {
    const std::string event = line.substr(line.find(' ') + 1);
    if (!events.empty() && events.back() == event) {
      ++counts.back();
    } else {
      events.push_back(event);
      counts.push_back(1);
    }
  }
  for (size_t i = 0; i < events.size(); ++i)
    if (counts[i] > 1) events[i] += " *" + std::to_string(counts[i]);
  return events;
}

// The events as one text, a line each, for ordered searches.
std::string joined(const std::vector<std::string>& events) {
  std::string out;
  for (const std::string& e : events) out += e + "\n";
  return out;
}

// Every needle in order, each after the previous one.
::testing::AssertionResult inOrder(const std::string& text, const std::vector<std::string>& needles) {
  size_t at = 0;
  for (const std::string& needle : needles) {
    const size_t found = text.find(needle, at);
    if (found == std::string::npos) return ::testing::AssertionFailure() << "missing, in order: " << needle;
    at = found + needle.size();
  }
  return ::testing::AssertionSuccess();
}

class Demo : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = machine.useTempDir();
    testsupport::copyData(dir, kDemoData);
  }
  testsupport::Machine machine;
  std::filesystem::path dir;
};

TEST_F(Demo, WholeRunMatchesTheGoldenSnapshots) {
  const auto run = testsupport::runHeadless(dir, {"--keys", testsupport::kWholeRun});
  ASSERT_EQ(run.status, 0) << run.errors;
  for (const std::string& shot : testsupport::kWholeRunShots) {
    const auto golden = testsupport::sourceDir() / "tests/driver/golden" / shot;
    if (testsupport::regeneratingGolden()) {
      std::filesystem::copy_file(dir / shot, golden, std::filesystem::copy_options::overwrite_existing);
      continue;
    }
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    std::vector<uint8_t> got, want;
    std::string error;
    ASSERT_TRUE(fileio::readRgbPng((dir / shot).string(), w1, h1, got, error)) << shot << ": " << error;
    ASSERT_TRUE(fileio::readRgbPng(golden.string(), w2, h2, want, error)) << golden << ": " << error;
    EXPECT_EQ(w1, w2) << shot;
    EXPECT_EQ(h1, h2) << shot;
    EXPECT_TRUE(got == want) << shot << " differs from its golden snapshot (tests/driver/golden/regenerate)";
  }
}

TEST_F(Demo, TraceFollowsTheIntroTheViewerAndTheClosingScreen) {
  const auto run = testsupport::runHeadless(dir, {"--keys", "xx45\\rx0\\r"});
  ASSERT_EQ(run.status, 0) << run.errors;
  const std::string events = joined(foldedEvents(run.trace));

  // The 88 register pairs of the scroll, each followed by its 2,500 us wait.
  std::string scroll;
  for (int offset = 0; offset < 7040; offset += 80) {
    char pairs[160];
    std::snprintf(pairs, sizeof pairs, "out 3D4 0C\nout 3D5 %02X\nout 3D4 0D\nout 3D5 %02X\n", offset >> 8, offset & 0xFF);
    scroll += pairs;
    scroll += "int 15 ax=8600 bx=0000 cx=0000 dx=09C4\nwait 2500\n";
  }
  std::string fade10000, fade20000;
  for (int step = 0; step < 64; ++step) {
    fade10000 += "int 15 ax=8600 bx=0000 cx=0000 dx=2710\nwait 10000\n";
    fade20000 += "int 15 ax=8600 bx=0000 cx=0000 dx=4E20\nwait 20000\n";
  }
  const std::string raw = [&] {
    std::string out;
    std::istringstream in(run.trace);
    std::string line;
    while (std::getline(in, line)) {
      const std::string event = line.substr(line.find(' ') + 1);
      if (event.rfind("out 3C", 0) != 0 && event.rfind("in 3C", 0) != 0) out += event + "\n";
    }
    return out;
  }();

  EXPECT_TRUE(inOrder(events, {"mode 12\n", "open QEL.PAL I 1\n", "open HANGUL.FNT B 1\n", "open ENGLISH.FNT B 1\n",
                               "int 21 ax=3000", "int 10 ax=1A00", "int 33 ax=0000"}));
  EXPECT_TRUE(inOrder(raw, {"int 33 ax=0000", fade10000, "key 78\n", scroll, "open DORAVIN.PAL I 1\n",
                            "open DORAVIN.SPR I 1\n", fade20000, "key 78\n", fade10000,
                            "out 3D4 0C\nout 3D5 00\nout 3D4 0D\nout 3D5 00\n", "mode 0\n", "mode 12\n",
                            "open 3D.DAT I 1\n", "key 78\n", "mode 12\n", "print \"0\"\n", "int 33 ax=0002",
                            fade10000, "mode 0\n",
                            "print \"       K    A    L    D    R    O    N    E    V    I    M    E    S    H       \"\n",
                            "end 0\n"}));
  // The fade of the closing screen reads the 16 colours shown back first.
  EXPECT_TRUE(inOrder(events, {"int 33 ax=0002", "out 3C7 00\nin 3C9", "out 3C7 0F\nin 3C9"}));
}

TEST_F(Demo, TheClosingFadeStartsFromTheColoursTheViewerShows) {
  const auto run = testsupport::runHeadless(dir, {"--keys", "xx45\\rx0\\r"});
  ASSERT_EQ(run.status, 0) << run.errors;
  // Entry 10 of the shade ramp is 60, 53, 48: read back, then the fade's first
  // step writes it unscaled.
  const std::string events = joined(foldedEvents(run.trace));
  EXPECT_TRUE(inOrder(events, {"int 33 ax=0002", "out 3C7 0A\nin 3C9 3C\nin 3C9 35\nin 3C9 30\n",
                               "out 3C8 0A\nout 3C9 3C\nout 3C9 35\nout 3C9 30\n"}));
}

TEST_F(Demo, AMissingPictureOrPaletteEndsWithFileNotFound) {
  for (const std::string missing : {"QEL.PAL", "DORAVIN.PAL", "DORAVIN.SPR"}) {
    testsupport::copyData(dir, kDemoData);
    std::filesystem::remove(dir / missing);
    const auto run = testsupport::runHeadless(dir, {"--data", ".", "--keys", "xx0\\r"});
    EXPECT_EQ(run.status, 1) << missing;
    EXPECT_NE(run.errors.find("File not found"), std::string::npos) << missing;
  }
}

TEST_F(Demo, AMissingFontGoesOnBlankWithAWarningAndCreatesNothing) {
  std::filesystem::remove(dir / "ENGLISH.FNT");
  const auto run = testsupport::runHeadless(dir, {"--data", ".", "--keys", "x{shot blank.png}x0\\r"});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_NE(run.errors.find("ENGLISH.FNT"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir / "ENGLISH.FNT"));
}

// The intro on the machine itself, for what its panel shows.
class Intro : public Demo {
 protected:
  void playIntroWith(const platform::MachineSettings& settings) {
    platform::configureMachine(settings);
    text::createGlyphStores();
    text::fillCompositionTables(driver::kCompositionTableText);
    palette::createSharedPalette();
    machine.host.keys = "";
    // Keys already waiting end both key waits at once.
    platform::pushKey('a');
    platform::pushKey('b');
    platform::setScreenMode(12);
    presentation::playIntro();
    EXPECT_TRUE(platform::keyBufferEmpty());
    platform::configureMachine({});
  }

  // The panel as it stood at the first key wait, rebuilt without its fade.
  static bool inkedBetween(int x1, int x2, int y1, int y2, int16_t ink) {
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x)
        if (platform::getPixel(static_cast<int16_t>(x), static_cast<int16_t>(y)) == ink) return true;
    return false;
  }
};

TEST_F(Intro, KeysWaitingInAdvanceRunItThroughAndItEndsBlankAtDisplayStartZero) {
  playIntroWith({});
  EXPECT_EQ(platform::displayStart(), 0);
  EXPECT_FALSE(inkedBetween(0, 639, 0, 479, 15));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(platform::dacEntry(i).red + platform::dacEntry(i).green + platform::dacEntry(i).blue, 0);
}

TEST_F(Intro, ProbeLinesOnThePanel) {
  // Snapshots at the first key wait through the runner show the panel.
  const auto three = testsupport::runHeadless(dir, {"--mouse", "3", "--adapter", "0A", "--keys", "{shot p.png}xx0\\r"});
  ASSERT_EQ(three.status, 0) << three.errors;
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  std::string error;
  ASSERT_TRUE(fileio::readRgbPng((dir / "p.png").string(), w, h, rgb, error)) << error;
  const auto dark = [&](int x1, int x2, int y1, int y2) {
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) {
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
        if (p[0] + p[1] + p[2] < 200) return true;
      }
    return false;
  };
  // "3 button mouse enabled": 22 characters from x = 114 to 289, inside the panel.
  EXPECT_TRUE(dark(114, 130, 68, 83));
  EXPECT_TRUE(dark(280, 289, 68, 83));
  EXPECT_FALSE(dark(290, 299, 68, 83));
  // Display code 0Ah: the adapter line has its label and no value.
  EXPECT_TRUE(dark(4, 100, 48, 63));
  EXPECT_FALSE(dark(112, 299, 48, 63));
}

}  // namespace
