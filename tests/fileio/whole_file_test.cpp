// Files written whole (fileio/whole_file.h): the target holds its old bytes until
// the commit, a failure or a signal leaves it and no temporary behind, and
// what is not a regular file is written straight.
#include "fileio/whole_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "support/runner.h"

namespace {

namespace fs = std::filesystem;

using testsupport::slurp;

void put(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::set<std::string> entries(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

class OutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("output-test-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    put(dir / "out.txt", "old");
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(OutputTest, TheTargetKeepsItsOldBytesUntilTheCommit) {
  fileio::OutputFile out((dir / "out.txt").string());
  ASSERT_TRUE(out.write(std::string(200'000, 'n')));  // past the buffer, so on disk already
  EXPECT_EQ(slurp(dir / "out.txt"), "old");
  EXPECT_EQ(entries(dir).size(), 2u) << "a temporary beside it";
  ASSERT_TRUE(out.commit()) << out.error();
  EXPECT_EQ(slurp(dir / "out.txt"), std::string(200'000, 'n'));
  EXPECT_EQ(entries(dir), std::set<std::string>{"out.txt"});
}

TEST_F(OutputTest, AbandonedOrDestroyedUncommittedTheOldFileStaysAndNoTemporary) {
  {
    fileio::OutputFile out((dir / "out.txt").string());
    out.write("new");
    out.abandon();
  }
  {
    fileio::OutputFile out((dir / "out.txt").string());
    out.write("new");
  }
  EXPECT_EQ(slurp(dir / "out.txt"), "old");
  EXPECT_EQ(entries(dir), std::set<std::string>{"out.txt"});
}

TEST_F(OutputTest, AReplacedFileKeepsItsPermissionsAndALinkStays) {
  fs::permissions(dir / "out.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink("out.txt", dir / "link.txt");
  std::string error;
  ASSERT_TRUE(fileio::writeWhole((dir / "link.txt").string(), "through the link", error)) << error;
  EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
  EXPECT_EQ(slurp(dir / "out.txt"), "through the link");
  EXPECT_EQ(fs::status(dir / "out.txt").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(entries(dir), (std::set<std::string>{"link.txt", "out.txt"}));
}

TEST_F(OutputTest, FailuresNameTheFileAndTheReason) {
  struct Case {
    std::string path;
    std::string error;
  };
  const Case cases[] = {
      {"/dev/full", "cannot write /dev/full: No space left on device"},
      {(dir / "missing" / "out.txt").string(), "cannot write " + (dir / "missing" / "out.txt").string() + ": No such file or directory"},
      {(dir / "out.txt" / "x").string(), "cannot write " + (dir / "out.txt" / "x").string() + ": Not a directory"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(fileio::writeWhole(c.path, "bytes", error)) << c.path;
    EXPECT_EQ(error, c.error);
  }
  EXPECT_EQ(slurp(dir / "out.txt"), "old");
}

TEST_F(OutputTest, WhatIsNotARegularFileIsWrittenStraight) {
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  const pid_t reader = ::fork();
  if (reader == 0) {
    const std::string got = slurp(dir / "fifo");
    ::_exit(got == "through the pipe" ? 0 : 1);
  }
  std::string error;
  EXPECT_TRUE(fileio::writeWhole((dir / "fifo").string(), "through the pipe", error)) << error;
  int status = 0;
  ::waitpid(reader, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(fileio::writeWhole("/dev/null", "gone", error)) << error;
  EXPECT_EQ(entries(dir), (std::set<std::string>{"fifo", "out.txt"}));
}

TEST_F(OutputTest, TwoCommittedTogetherAreBothNewOrBothOld) {
  put(dir / "b.txt", "old b");
  {
    fileio::OutputFile a((dir / "out.txt").string());
    fileio::OutputFile b((dir / "missing" / "b.txt").string());
    a.write("new");
    b.write("new b");
    EXPECT_FALSE(fileio::commitTogether(a, b));
    EXPECT_NE(b.error().find("No such file or directory"), std::string::npos) << b.error();
  }
  EXPECT_EQ(slurp(dir / "out.txt"), "old");
  fileio::OutputFile a((dir / "out.txt").string());
  fileio::OutputFile b((dir / "b.txt").string());
  a.write("new");
  b.write("new b");
  ASSERT_TRUE(fileio::commitTogether(a, b));
  EXPECT_EQ(slurp(dir / "out.txt"), "new");
  EXPECT_EQ(slurp(dir / "b.txt"), "new b");
  EXPECT_EQ(entries(dir), (std::set<std::string>{"b.txt", "out.txt"}));
}

// A child that writes half an output and a scratch file, then gets `signal`.
TEST_F(OutputTest, ASignalRemovesTheTemporariesAndTheScratchFolder) {
  const fs::path scratchParent = dir / "tmp";
  for (int signal : {SIGINT, SIGTERM}) {
    fs::create_directories(scratchParent);
    const pid_t child = ::fork();
    if (child == 0) {
      ::setenv("TMPDIR", scratchParent.c_str(), 1);
      fileio::OutputFile out((dir / "out.txt").string());
      out.write(std::string(100'000, 'n'));
      fileio::ScratchFolder scratch;
      put(scratch.file("SCRATCH.DAT"), "scratch");
      ::raise(signal);
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "ends by its signal: " << status;
    EXPECT_EQ(slurp(dir / "out.txt"), "old");
    EXPECT_EQ(entries(dir), (std::set<std::string>{"out.txt", "tmp"}));
    EXPECT_TRUE(fs::is_empty(scratchParent)) << "signal " << signal;
    fs::remove_all(scratchParent);
  }
}

}  // namespace
