// Many views in one run of taluko-headless: memory stays level from view to
// view, and a view drawn late is the same picture as the view of that angle
// drawn early.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/demo.h"
#include "support/machine.h"
#include "support/runner.h"

namespace {

using testsupport::kDemoData;

// The angles come round every 36 views: 10, -20, 30, ..., -360.
constexpr int kCycle = 36;
int angleOfView(int view) {
  const int magnitude = 10 * (view % kCycle + 1);
  return view % 2 == 0 ? magnitude : -magnitude;
}

std::string shotName(const std::string& run, int view) { return run + "-" + std::to_string(view) + ".png"; }

// The intro's two keys, `views` views with a snapshot at the key wait of each
// view listed in `shots` (named after `run`), then 0. Keys left over after
// the end are never typed: `length` pads the script with them, so that runs
// of different lengths hold scripts of the same size.
std::string soakScript(const std::string& run, int views, const std::vector<int>& shots, size_t length) {
  std::string script = "xx";
  for (int view = 0; view < views; ++view) {
    script += std::to_string(angleOfView(view)) + "\\r";
    for (int shot : shots)
      if (shot == view) script += "{shot " + shotName(run, view) + "}";
    script += "x";
  }
  script += "0\\r";
  if (script.size() < length) script.append(length - script.size(), 'x');
  return script;
}

using testsupport::slurp;

class Soak : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = machine.useTempDir();
    testsupport::copyData(dir, kDemoData);
    // Under AddressSanitizer freed blocks are held back for a while, which
    // would read as growth; the runner's own memory is what is measured.
    const char* options = std::getenv("ASAN_OPTIONS");
    if (options != nullptr) previousOptions = options;
    const std::string joined = previousOptions.empty() ? "" : previousOptions + ":";
    setenv("ASAN_OPTIONS", (joined + "quarantine_size_mb=0").c_str(), 1);
  }
  void TearDown() override {
    if (previousOptions.empty()) {
      unsetenv("ASAN_OPTIONS");
    } else {
      setenv("ASAN_OPTIONS", previousOptions.c_str(), 1);
    }
  }

  testsupport::Machine machine;
  std::filesystem::path dir;
  std::string previousOptions;
};

TEST_F(Soak, MemoryStaysLevelAndRepeatedAnglesDrawTheSamePicture) {
  constexpr int kLongRun = 8 * kCycle + 12;  // 300 views
  const int late = 8 * kCycle;               // the same angles as views 0, 1, 2
  const std::vector<int> shots = {0, 1, 2, kCycle, late, late + 1, late + 2};
  const std::string longScript = soakScript("long", kLongRun, shots, 0);
  // As many snapshots in the short run, so that both do the same work once.
  const std::string shortScript = soakScript("short", 10, {0, 1, 2, 3, 4, 5, 6}, longScript.size());
  ASSERT_EQ(shortScript.size(), longScript.size());

  const auto shortRun = testsupport::runHeadless(dir, {"--keys", shortScript});
  ASSERT_EQ(shortRun.status, 0) << shortRun.errors;
  const auto longRun = testsupport::runHeadless(dir, {"--keys", longScript});
  ASSERT_EQ(longRun.status, 0) << longRun.errors;

  // A leak of a few kilobytes a view would add up to more than this. Under
  // AddressSanitizer the allocator keeps filling its caches for the first few
  // hundred views (about 1 MB; LeakSanitizer checks for leaks at the end).
  constexpr long kSlackKilobytes = testsupport::kAddressSanitizer ? 4096 : 1024;
  EXPECT_GT(shortRun.peakKilobytes, 0);
  EXPECT_LE(longRun.peakKilobytes, shortRun.peakKilobytes + kSlackKilobytes)
      << "10 views: " << shortRun.peakKilobytes << " KB, " << kLongRun << " views: " << longRun.peakKilobytes
      << " KB";

  std::vector<std::string> pictures;
  for (int view : shots) {
    pictures.push_back(slurp(dir / shotName("long", view)));
    ASSERT_FALSE(pictures.back().empty()) << shotName("long", view);
  }
  // Views 0, 36, 288 share an angle, as do 1 and 289, and 2 and 290.
  EXPECT_EQ(pictures[3], pictures[0]);
  EXPECT_EQ(pictures[4], pictures[0]);
  EXPECT_EQ(pictures[5], pictures[1]);
  EXPECT_EQ(pictures[6], pictures[2]);
  // Different angles are different pictures: the snapshots show the views.
  EXPECT_NE(pictures[0], pictures[1]);
  EXPECT_NE(pictures[1], pictures[2]);
  // And the two runs drew the same pictures.
  EXPECT_EQ(slurp(dir / shotName("short", 0)), pictures[0]);
}

}  // namespace
