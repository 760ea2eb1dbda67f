/*
 * Checks how answers from the substitute DOS, video BIOS and mouse driver become the version
 * number, adapter name and mouse text that are shown. The machine tests fill a MachineSettings,
 * install it with configureMachine and only then run the probe, since the probe sees whatever
 * settings are in force at that moment. The fixture puts the default settings back after a test so
 * they do not leak into the next one. One test also reads the machine's trace to see which BIOS
 * services were asked, and in what order. The formatting of numbers is checked on plain values
 * without a machine.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "mouse/mouse.h"
#include "platform/platform.h"
#include "presentation/presentation.h"
#include "support/machine.h"

namespace {

class ProbesTest : public ::testing::Test {
 protected:
  void TearDown() override { platform::configureMachine(platform::MachineSettings{}); }

  // Collects the video BIOS calls in the order they were traced, cut down to their AX and BX
  // fields, so that a test can compare the sequence without the rest of the trace line.
  std::vector<std::string> videoBiosCalls() {
    std::vector<std::string> calls;
    std::istringstream lines(machine.trace.str());
    for (std::string line; std::getline(lines, line);) {
      auto at = line.find(" int 10 ");
      // The search text is 8 characters long, and "ax=1A00 bx=0000" takes the next 15.
      if (at != std::string::npos) calls.push_back(line.substr(at + 8, 15));  // ax and bx
    }
    return calls;
  }

  testsupport::Machine machine;
};

TEST_F(ProbesTest, DosVersionIsMajorPlusMinorHundredths) {
  struct Case {
    int major, minor;
    const char* text;
  };
  // The minor number counts hundredths, so 3 and 30 make 3.30, shown as "3.3" because trailing
  // zeros are dropped.
  for (const Case& c : {Case{6, 22, "6.22"}, Case{5, 0, "5"}, Case{3, 30, "3.3"}, Case{5, 50, "5.5"},
                        Case{7, 10, "7.1"}}) {
    platform::MachineSettings settings;
    settings.dosMajor = c.major;
    settings.dosMinor = c.minor;
    platform::configureMachine(settings);
    double version = presentation::getDosVersion();
    EXPECT_DOUBLE_EQ(version, c.major + c.minor / 100.0);
    EXPECT_EQ(presentation::numberText(version), c.text);
  }
}

TEST_F(ProbesTest, DisplayCombinationCodeNamesTheAdapter) {
  struct Case {
    int code;
    const char* adapter;
  };
  // Codes outside the known list, including the gap at 3, must give an empty name and not a
  // neighbouring adapter.
  const Case cases[] = {{1, "MDA"}, {2, "CGA"}, {4, "EGA"}, {5, "EGA"}, {6, "PGA"}, {7, "VGA"}, {8, "VGA"},
                        {0, ""},    {3, ""},    {9, ""},    {0x0C, ""}, {0xFF, ""}};
  for (const Case& c : cases) {
    platform::MachineSettings settings;
    settings.displayCode = c.code;
    platform::configureMachine(settings);
    EXPECT_EQ(presentation::detectVideoAdapter(), c.adapter) << "code " << c.code;
  }
}

TEST_F(ProbesTest, WithoutDisplayCombinationTheEgaServiceThenTheModeDecide) {
  struct Case {
    bool egaAnswers;
    int reportedMode;
    const char* adapter;
  };
  // The first row reports mode 7 and still expects EGA: an answer from the EGA service outranks
  // the mode. Without that answer, mode 7 means MDA and the other modes tried here mean CGA.
  const Case cases[] = {{true, 7, "EGA"}, {false, 7, "MDA"}, {false, 3, "CGA"}, {false, -1, "CGA"}};
  for (const Case& c : cases) {
    platform::MachineSettings settings;
    settings.displayCombination = false;
    settings.egaAnswers = c.egaAnswers;
    settings.reportedMode = c.reportedMode;
    platform::configureMachine(settings);
    EXPECT_EQ(presentation::detectVideoAdapter(), c.adapter) << "mode " << c.reportedMode;
  }
}

TEST_F(ProbesTest, FallbackAsksTheThreeServicesInTurnAndChangesNoMode) {
  platform::MachineSettings settings;
  settings.displayCombination = false;
  settings.reportedMode = 7;
  platform::configureMachine(settings);
  // The real mode is 12 while the BIOS is set to report 7, so the last check can tell a probe that
  // merely asks from one that sets a mode.
  platform::setScreenMode(12);
  presentation::detectVideoAdapter();
  // BX of the first call is whatever an earlier probe left there.
  const std::vector<std::string> calls = videoBiosCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].substr(0, 7), "ax=1A00");
  EXPECT_EQ(calls[1], "ax=1200 bx=0010");
  // Only AX is compared, since this service takes no input in BX.
  EXPECT_EQ(calls[2].substr(0, 7), "ax=0F00");
  EXPECT_EQ(platform::screenMode(), 12);
}

TEST_F(ProbesTest, MouseTextFollowsThePresentFlagAndShowsTheCountSigned) {
  struct Case {
    int16_t present, buttons;
    const char* text;
  };
  const Case cases[] = {
      {-1, 2, "2 button mouse enabled"}, {-1, 3, "3 button mouse enabled"},
      {-1, -1, "-1 button mouse enabled"},  // FFFFh
      {1, 2, "2 button mouse enabled"},     // any non-zero flag
      {0, 2, "disabled"},                  {0, 0, "disabled"},
  };
  for (const Case& c : cases) EXPECT_EQ(presentation::mouseText(c.present, c.buttons), c.text);
}

TEST_F(ProbesTest, MouseProbeThroughTheDriver) {
  for (int buttons : {0, 2, 3}) {
    platform::MachineSettings settings;
    settings.mouseButtons = buttons;
    platform::configureMachine(settings);
    int16_t present = 0;
    int16_t count = 0;
    mouse::resetMouse(present, count);
    EXPECT_EQ(presentation::mouseText(present, count),
              buttons == 0 ? "disabled" : std::to_string(buttons) + " button mouse enabled");
  }
}

TEST(NumberText, DecimalFormWithAtMostTwoDecimals) {
  struct Case {
    double value;
    const char* text;
  };
  // 0.125 and 0.375 are exact in binary, so they are true ties and go to the even digit: 0.12 and
  // 0.38. -0.001 rounds to zero and must not keep its minus sign.
  const Case cases[] = {
      {6.22, "6.22"}, {5, "5"},        {3.3, "3.3"},      {5.5, "5.5"},   {-1, "-1"},     {0, "0"},
      {-2.5, "-2.5"}, {1.999, "2"},    {-0.001, "0"},     {0.125, "0.12"}, {0.375, "0.38"}, {32767, "32767"},
      {-32768, "-32768"}, {1e10, "10000000000"}, {0.05, "0.05"},
  };
  for (const Case& c : cases) EXPECT_EQ(presentation::numberText(c.value), c.text) << c.value;
}

}  // namespace
