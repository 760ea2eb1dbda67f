// The window's snapshot names: the first free one, or the reason there is
// none, never a search without end.
#include "host/kit/snapshot_name.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class SnapshotNameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test runs going on at the same time out of each other's folder.
    dir = fs::temp_directory_path() / ("snapshot-name-test-" + std::to_string(::getpid()));
    // Clears what a run that ended early under the same id may have left.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    std::error_code ec;
    // A folder without write permission could not be emptied, so the permissions come back first.
    // The error goes to ec and is ignored, because some tests leave no such folder.
    fs::permissions(dir / "screenshots", fs::perms::owner_all, ec);
    fs::remove_all(dir);
  }
  fs::path dir;
};

TEST(SnapshotFileName, FourDigitsFromOne) {
  EXPECT_EQ(host::snapshotFileName(1), "taluko-0001.png");
  EXPECT_EQ(host::snapshotFileName(9999), "taluko-9999.png");
}

TEST_F(SnapshotNameTest, TheFirstFreeNameALinkCountingAsTaken) {
  // Asked before the folder exists. create_directories on the next line succeeds whether or not it
  // is there by then.
  EXPECT_EQ(host::nextSnapshotName(dir).path, dir / "screenshots" / "taluko-0001.png");
  fs::create_directories(dir / "screenshots");
  std::ofstream(dir / "screenshots" / "taluko-0001.png") << "x";
  // The link leads nowhere, so a check that follows links would take 0002 for free. It has to
  // count as taken, which makes 0003 the answer.
  fs::create_symlink("nowhere", dir / "screenshots" / "taluko-0002.png");
  const host::SnapshotName next = host::nextSnapshotName(dir);
  EXPECT_EQ(next.path, dir / "screenshots" / "taluko-0003.png");
  EXPECT_EQ(next.error, "");
}

TEST_F(SnapshotNameTest, ANameThatCannotBeLookedUpEndsTheSearchWithItsReason) {
  struct Case {
    const char* name;
    void (*make)(const fs::path& screenshots);
    std::string reason;
  };
  // Link targets are relative to the folder the link is in, so "screenshots" inside dir leads back
  // to itself. Looking up any name below it fails, which is neither "taken" nor "free".
  const Case cases[] = {
      {"a link to itself", [](const fs::path& s) { fs::create_symlink("screenshots", s); },
       "Too many levels of symbolic links"},
      {"two links to each other",
       [](const fs::path& s) {
         fs::create_symlink("other", s);
         fs::create_symlink("screenshots", s.parent_path() / "other");
       },
       "Too many levels of symbolic links"},
  };
  for (const Case& c : cases) {
    c.make(dir / "screenshots");
    const host::SnapshotName next = host::nextSnapshotName(dir);
    EXPECT_TRUE(next.path.empty()) << c.name;
    // The message names 0001: the search ends at the first failed lookup instead of trying the
    // other numbers.
    EXPECT_EQ(next.error, "cannot look up screenshots/taluko-0001.png: " + c.reason) << c.name;
    fs::remove(dir / "screenshots");
    // The first case makes no "other"; fs::remove just returns false then. It removes a link
    // itself, not its target, so the loops do no harm here.
    fs::remove(dir / "other");
  }
}

// What the folder is, when it is no folder, is said; not "File exists" from
// trying to make it.
TEST_F(SnapshotNameTest, AFolderThatIsNoFolderIsSaidAsWhatItIs) {
  fs::create_symlink("gone", dir / "screenshots");
  EXPECT_EQ(host::nextSnapshotName(dir).error, "screenshots is a symbolic link to gone, which is not there");
  fs::remove(dir / "screenshots");
  std::ofstream(dir / "screenshots") << "x";
  EXPECT_EQ(host::nextSnapshotName(dir).error, "screenshots is not a folder");
  fs::remove(dir / "screenshots");
  fs::create_directories(dir / "real");
  // A link to a real folder is accepted, and the path returned goes through the link, not through
  // "real".
  fs::create_symlink("real", dir / "screenshots");
  EXPECT_EQ(host::nextSnapshotName(dir).path, dir / "screenshots" / "taluko-0001.png");
}

TEST_F(SnapshotNameTest, AllNamesTakenIsSaid) {
  fs::create_directories(dir / "screenshots");
  for (int n = 1; n <= 9999; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "taluko-%04d.png", n);
    // Links to nothing are enough, since a name counts as taken without a file behind it.
    fs::create_symlink("x", dir / "screenshots" / name);
  }
  const host::SnapshotName next = host::nextSnapshotName(dir);
  EXPECT_TRUE(next.path.empty());
  EXPECT_EQ(next.error, "screenshots/ holds taluko-0001.png to taluko-9999.png already");
}

}  // namespace
