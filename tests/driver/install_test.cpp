// The installed demo: `cmake --install` into a fresh prefix puts the
// programs, the data, the desktop entry, the icon and the manual page in
// their places, and the installed taluko-headless runs the whole demo on the
// installed data from a folder that holds none.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "cli/data_folder.h"
#include "support/runner.h"

namespace {

namespace fs = std::filesystem;

class Installed : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("taluko-install-test-" + std::to_string(::getpid()));
    fs::remove_all(root);
    prefix = root / "prefix";
    elsewhere = root / "elsewhere";
    fs::create_directories(elsewhere);
    const std::string command = std::string(TALUKO_CMAKE) + " --install " + testsupport::buildDir().string() +
                                " --prefix " + prefix.string() + " >" + (root / "install.log").string() + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "see " << (root / "install.log");
  }
  void TearDown() override { fs::remove_all(root); }

  fs::path root, prefix, elsewhere;
};

TEST_F(Installed, EverythingLandsInItsPlace) {
  for (const char* program : {"taluko-headless", "taluko-text", "taluko-sprite", "taluko-surface"}) {
    EXPECT_TRUE(fs::exists(prefix / "bin" / program)) << program;
  }
  for (const std::string& name : cli::dataFiles()) {
    EXPECT_TRUE(fs::exists(prefix / "share" / "taluko" / name)) << name;
  }
  EXPECT_TRUE(fs::exists(prefix / "share" / "applications" / "org.example.taluko.desktop"));
  EXPECT_TRUE(fs::exists(prefix / "share" / "metainfo" / "org.example.taluko.metainfo.xml"));
  for (const char* size : {"16x16", "32x32", "48x48", "64x64", "128x128", "256x256"}) {
    EXPECT_TRUE(fs::exists(prefix / "share" / "icons" / "hicolor" / size / "apps" / "taluko.png")) << size;
  }
  for (const char* page : {"man6/taluko.6.gz", "man6/taluko-headless.6.gz", "man1/taluko-text.1.gz",
                           "man1/taluko-sprite.1.gz", "man1/taluko-surface.1.gz"}) {
    EXPECT_TRUE(fs::exists(prefix / "share" / "man" / page)) << page;
  }
  for (const char* tool : {"make-fonts", "make-picture"}) {
    EXPECT_FALSE(fs::exists(prefix / "bin" / tool)) << tool << " only makes the bundled data";
  }
}

// Without --data, from a folder that holds no demo file, the runner finds
// the data from its own place under the prefix.
TEST_F(Installed, TheInstalledRunnerFindsTheInstalledDataByItself) {
  testsupport::RunOptions options;
  options.program = prefix / "bin" / "taluko-headless";
  options.hangSeconds = 60;
  const auto run = testsupport::runHeadless(elsewhere, {"--keys", "xx45\\r{shot view.png}x0\\r"}, options);
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_TRUE(fs::exists(elsewhere / "view.png"));
}

TEST_F(Installed, TheInstalledRunnerPlaysTheWholeDemoOnTheInstalledData) {
  testsupport::RunOptions options;
  options.program = prefix / "bin" / "taluko-headless";
  options.hangSeconds = 60;
  const auto run = testsupport::runHeadless(
      elsewhere, {"--data", (prefix / "share" / "taluko").string(), "--keys", "xx45\\r{shot view.png}x0\\r"}, options);
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_NE(run.trace.find(" open 3D.DAT I 1"), std::string::npos);
  EXPECT_TRUE(fs::exists(elsewhere / "view.png")) << "the shot belongs where the run started";
  EXPECT_FALSE(fs::exists(prefix / "share" / "taluko" / "view.png"));
}

}  // namespace
