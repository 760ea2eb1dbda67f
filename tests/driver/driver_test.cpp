// The program's prompt loop, run through taluko-headless as a user runs it.
#include <gtest/gtest.h>

#include <fstream>

#include "driver/driver.h"
#include "support/demo.h"
#include "support/machine.h"
#include "support/runner.h"

namespace {

using testsupport::kToPrompt;

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Each test gets its own folder with the intro's data but no 3D.DAT, so a test that needs a view
// calls writeSurface first.
class DriverRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = machine.useTempDir();
    testsupport::copyData(dir, testsupport::kIntroData);
  }
  void writeSurface() {
    std::ofstream out(dir / "3D.DAT");
    // 1440 values make 20 rows of 72: the first 36 of a row are 10, the rest 12. Only a row's last
    // value ends in CRLF, so i = 71 writes 12 and a line end, and i = 72 starts the next row with
    // 10.
    for (int i = 0; i < 1440; ++i) out << (i % 72 < 36 ? 10 : 12) << (i % 72 == 71 ? "\r\n" : ",");
  }
  testsupport::Machine machine;
  std::filesystem::path dir;
};

TEST_F(DriverRun, AViewThenZeroEndsWithStatusZero) {
  writeSurface();
  const auto run = testsupport::runHeadless(dir, {"--keys", kToPrompt + "45\\r{shot a.png}x0\\r"});
  EXPECT_EQ(run.status, 0) << run.errors;
  // The prompt comes once for 45 and once for 0, yet the surface is opened only once, since a 0
  // ends the loop without a view.
  EXPECT_EQ(count(run.trace, "print \"INPUT ANGLE(0° TO 360°) TEN STEP [end:0°]? \""), 2u);
  EXPECT_EQ(count(run.trace, "print \"NOW SORTING... Please, wait!                    \""), 2u);
  EXPECT_EQ(count(run.trace, " open 3D.DAT I 1"), 1u);
  EXPECT_GE(count(run.trace, " mode 12\n"), 2u);  // at each pass of the loop
  EXPECT_TRUE(std::filesystem::exists(dir / "a.png"));
  EXPECT_NE(run.trace.find(" end 0"), std::string::npos);
}

TEST_F(DriverRun, ZeroOrEnterAloneShowsNoView) {
  writeSurface();
  for (const std::string keys : {"0\\r", "\\r"}) {
    const auto run = testsupport::runHeadless(dir, {"--keys", kToPrompt + keys});
    EXPECT_EQ(run.status, 0) << run.errors;
    // A view has to read the surface, so a trace without its open proves that none was drawn.
    EXPECT_EQ(run.trace.find("open 3D.DAT"), std::string::npos);
  }
}

TEST_F(DriverRun, WithoutTheSurfaceFileTheFirstViewEndsWithFileNotFound) {
  // The data folder is named so that the surface is looked for here, where it is absent.
  const auto run = testsupport::runHeadless(dir, {"--data", ".", "--keys", kToPrompt + "7\\r"});
  EXPECT_EQ(run.status, 1);
  // The user is told which file and where; the screen keeps the machine's own text.
  EXPECT_EQ(run.errors, "taluko-headless: File not found: 3D.DAT (in " +
                            std::filesystem::canonical(dir).string() + ")\n");
  EXPECT_NE(run.trace.find("error File not found"), std::string::npos);
  EXPECT_NE(run.trace.find("print \"File not found\"\n"), std::string::npos);
}

TEST_F(DriverRun, OverflowAndRedoFromStartAskAgain) {
  writeSurface();
  // 40000 is past the 16-bit limit of 32767 and "ten" is no number, so each is refused and asked
  // again before the 0 ends the run.
  const auto run = testsupport::runHeadless(dir, {"--keys", kToPrompt + "40000\\rten\\r0\\r"});
  EXPECT_EQ(run.status, 0) << run.errors;
  const size_t overflow = run.trace.find("print \"Overflow\"");
  ASSERT_NE(overflow, std::string::npos);
  // A missing second line would give npos, the largest size_t, and still pass here; the count
  // below rules that out.
  EXPECT_LT(overflow, run.trace.find("print \"Redo from start\""));
  EXPECT_EQ(count(run.trace, "print \"Redo from start\""), 2u);
  EXPECT_EQ(count(run.trace, "TEN STEP"), 3u);
}

TEST_F(DriverRun, ScriptRunningOutAndBadUsage) {
  writeSurface();
  // The keys end while the view still waits for one, which gives status 3, apart from the 2 of bad
  // usage.
  const auto waiting = testsupport::runHeadless(dir, {"--keys", kToPrompt + "45\\r"});
  EXPECT_EQ(waiting.status, 3);
  EXPECT_NE(waiting.errors.find("ran out"), std::string::npos);
  EXPECT_EQ(testsupport::runHeadless(dir, {"--bogus"}).status, 2);
  EXPECT_EQ(testsupport::runHeadless(dir, {"--keys", "{Nope}"}).status, 2);
  EXPECT_EQ(testsupport::runHeadless(dir, {"--time", "25:00:00"}).status, 2);
}

TEST_F(DriverRun, TheDosVersionsMinorPartIsHundredths) {
  // The panel as each version shows it, at the intro's first key wait.
  const auto panel = [&](const std::string& version) {
    const auto run = testsupport::runHeadless(dir, {"--dos", version, "--keys", "{shot panel.png}"});
    // The script stops after the shot, so status 3 is the expected end here.
    EXPECT_EQ(run.status, 3) << version << ": " << run.errors;
    return machine.readFile("panel.png");
  };
  // One digit counts as tens of hundredths: 6.5 is 6 and 50, while 6.05 is 6 and 5.
  EXPECT_EQ(panel("6.5"), panel("6.50"));
  EXPECT_NE(panel("6.5"), panel("6.05"));
  EXPECT_EQ(panel("5"), panel("5.0"));
  for (const std::string bad : {"6.123", "6.", "6.-1", ".5", "6.x", "256.0"}) {
    EXPECT_EQ(testsupport::runHeadless(dir, {"--dos", bad}).status, 2) << bad;
  }
}

TEST(ViewSteps, TypedAngleOverTenRoundedDown) {
  // Rounding goes towards minus infinity, not zero: -5 gives -1 and -11 gives -2. Angles past 360
  // are not wrapped, so 365 gives 36.
  for (auto [angle, steps] : std::vector<std::pair<int16_t, int16_t>>{
           {45, 4}, {360, 36}, {365, 36}, {5, 0}, {9, 0}, {-5, -1}, {-10, -1}, {-11, -2}, {32767, 3276}}) {
    EXPECT_EQ(driver::viewStepsFor(angle), steps) << angle;
  }
}

}  // namespace
