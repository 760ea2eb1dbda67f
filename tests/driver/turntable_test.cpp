// taluko-headless --turntable with the bundled data: the frames of the turn
// are the views the program gives for the angles typed, and the trace shows
// exactly the keys the turntable typed.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "fileio/png_codec.h"
#include "support/demo.h"
#include "support/gif_frames.h"
#include "support/machine.h"
#include "support/runner.h"

namespace {

using testsupport::kDemoData;
using testsupport::kToPrompt;

// The angle of step k of a turn from 10: 20, 30, .., 360, 10, 20, ...
int angleOfStep(int k) { return 10 * ((k + 1) % 36 + 1); }

// The "key" events of a trace, as their hex bytes.
std::vector<std::string> keysOf(const std::string& trace) {
  std::vector<std::string> keys;
  std::istringstream in(trace);
  std::string line;
  while (std::getline(in, line)) {
    const size_t at = line.find(" key ");
    if (at != std::string::npos) keys.push_back(line.substr(at + 5));
  }
  return keys;
}

TEST(Turntable, SeventyTwoStepsGiveTheViewsOfTheAnglesTyped) {
  testsupport::Machine machine;
  const std::filesystem::path dir = machine.useTempDir();
  testsupport::copyData(dir, kDemoData);
  constexpr int kSteps = 72;
  const auto run = testsupport::runHeadless(
      dir, {"--keys", kToPrompt + "10\\rx0\\r", "--turntable", std::to_string(kSteps), "--record", "turn.gif"});
  ASSERT_EQ(run.status, 0) << run.errors;

  // The trace: the user's keys, the turntable's (Space, the angle, Enter a
  // step), then the user's again, which end the view left and the program.
  std::vector<std::string> expected = {"78", "78", "31", "30", "0D"};
  for (int k = 0; k < kSteps; ++k) {
    expected.push_back("20");
    for (const char c : std::to_string(angleOfStep(k))) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(c));
      expected.push_back(hex);
    }
    expected.push_back("0D");
  }
  expected.insert(expected.end(), {"78", "30", "0D"});
  EXPECT_EQ(keysOf(run.trace), expected);

  const testsupport::GifPictures gif = testsupport::decodeGifFile((dir / "turn.gif").string());
  ASSERT_EQ(gif.error, "");
  ASSERT_EQ(gif.frames.size(), size_t{kSteps});

  // The wrap from 360 to 10 and both ends of each lap, against the
  // snapshot of the angle typed by hand.
  const int checked[] = {0, 1, 17, 34, 35, 36, 70, 71};
  std::string keys = kToPrompt;
  for (const int k : checked) keys += std::to_string(angleOfStep(k)) + "\\r{shot step" + std::to_string(k) + ".png}x";
  const auto reference = testsupport::runHeadless(dir, {"--keys", keys + "0\\r"});
  ASSERT_EQ(reference.status, 0) << reference.errors;
  for (const int k : checked) {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    std::string message;
    ASSERT_TRUE(fileio::readRgbPng((dir / ("step" + std::to_string(k) + ".png")).string(), width, height, rgb, message))
        << message;
    EXPECT_EQ(gif.frames[k].rgb, rgb) << "step " << k << ", angle " << angleOfStep(k);
  }
}

TEST(Turntable, WithoutAViewTheTurnFails) {
  testsupport::Machine machine;
  const std::filesystem::path dir = machine.useTempDir();
  testsupport::copyData(dir, kDemoData);
  const auto run = testsupport::runHeadless(dir, {"--keys", kToPrompt + "0\\r", "--turntable", "5"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.errors.find("the turntable typed 0 of 5 steps"), std::string::npos) << run.errors;
  for (const char* bad : {"0", "-3", "x", "40000"}) {
    EXPECT_EQ(testsupport::runHeadless(dir, {"--turntable", bad}).status, 2) << bad;
  }
}

}  // namespace
