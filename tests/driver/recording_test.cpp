// taluko-headless --record over the whole run: the GIF shows every picture
// the run's golden snapshots hold, in their order, on the machine's clock.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "fileio/png_codec.h"
#include "support/demo.h"
#include "support/gif_frames.h"
#include "support/machine.h"
#include "support/runner.h"

namespace {

TEST(Recording, ShowsTheGoldenPicturesInOrderOnTheMachinesClock) {
  testsupport::Machine machine;
  const std::filesystem::path dir = machine.useTempDir();
  testsupport::copyData(dir, testsupport::kDemoData);
  const auto run = testsupport::runHeadless(dir, {"--keys", testsupport::kWholeRun, "--record", "run.gif"});
  ASSERT_EQ(run.status, 0) << run.errors;
  const testsupport::GifPictures gif = testsupport::decodeGifFile((dir / "run.gif").string());
  ASSERT_EQ(gif.error, "");
  EXPECT_TRUE(gif.loops);

  // The intro's 20 ms samples and fades, a hold of 0.5 s at each of the four
  // key waits and 2 s at the end.
  int centiseconds = 0;
  for (const testsupport::GifFrame& f : gif.frames) centiseconds += f.delay;
  EXPECT_EQ(centiseconds, 944);

  size_t at = 0;
  for (const std::string& shot : testsupport::kWholeRunShots) {
    int width = 0, height = 0;
    std::vector<uint8_t> want;
    std::string error;
    const auto golden = testsupport::sourceDir() / "tests/driver/golden" / shot;
    ASSERT_TRUE(fileio::readRgbPng(golden.string(), width, height, want, error)) << error;
    ASSERT_EQ(width, gif.width);
    // The text mode's 400 rows at the top of the GIF's 480.
    while (at < gif.frames.size() && !std::equal(want.begin(), want.end(), gif.frames[at].rgb.begin())) ++at;
    EXPECT_LT(at, gif.frames.size()) << shot << " is no frame of the recording, after the one before";
  }
}

}  // namespace
