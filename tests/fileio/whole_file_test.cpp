// Files written whole (fileio/whole_file.h): the target holds its old bytes until
// the commit, a failure or a signal leaves it and no temporary behind, and
// what is not a regular file is written straight.
#include "fileio/whole_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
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
  EXPECT_LE(entries(dir).size(), 2u) << "at most a temporary beside it";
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

TEST_F(OutputTest, WhatIsNotARegularFileIsWrittenStraightAndAFifoWithNoReaderFailsAtOnce) {
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::string error;
  EXPECT_FALSE(fileio::writeWhole((dir / "fifo").string(), "nobody", error));
  EXPECT_EQ(error, "cannot write " + (dir / "fifo").string() + ": nothing reads the FIFO (No such device or address)");
  const int reader = ::open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_TRUE(fileio::writeWhole((dir / "fifo").string(), "through the pipe", error)) << error;
  char got[64] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 16);
  EXPECT_STREQ(got, "through the pipe");
  ::close(reader);
  EXPECT_TRUE(fileio::writeWhole("/dev/null", "gone", error)) << error;
  EXPECT_EQ(entries(dir), (std::set<std::string>{"fifo", "out.txt"}));
}

// A process number that is no one's: a child that has ended and been
// waited for.
pid_t goneProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

TEST_F(OutputTest, NamesUpToTheLimitWork) {
  for (size_t length : {200u, 243u, 250u, 255u}) {
    const std::string name(length, 'n');
    std::string error;
    EXPECT_TRUE(fileio::writeWhole((dir / name).string(), "long", error)) << length << ": " << error;
    EXPECT_EQ(slurp(dir / name), "long");
    EXPECT_EQ(entries(dir), (std::set<std::string>{name, "out.txt"})) << length;
    fs::remove(dir / name);
    EXPECT_LE(fileio::temporaryPrefix(name, 255).size() + 21, 255u) << length;
  }
  EXPECT_NE(fileio::temporaryPrefix(std::string(250, 'a'), 255), fileio::temporaryPrefix(std::string(249, 'a') + "b", 255))
      << "names cut alike keep their own temporaries";
}

TEST_F(OutputTest, LinksStayDanglingOnesIncluded) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link, what it points at
    std::string written;                                     // the file that gets the bytes
  };
  const Case cases[] = {
      {"to a file", {{"link", "out.txt"}}, "out.txt"},
      {"dangling", {{"link", "made.txt"}}, "made.txt"},
      {"dangling, through two", {{"link", "middle"}, {"middle", "sub/made.txt"}}, "sub/made.txt"},
      {"dangling, absolute", {{"link", (dir / "abs.txt").string()}}, "abs.txt"},
  };
  fs::create_directories(dir / "sub");
  for (const Case& c : cases) {
    for (const auto& [link, to] : c.links) fs::create_symlink(to, dir / link);
    std::string error;
    ASSERT_TRUE(fileio::writeWhole((dir / "link").string(), "through", error)) << c.name << ": " << error;
    for (const auto& [link, to] : c.links) {
      EXPECT_TRUE(fs::is_symlink(dir / link)) << c.name << ": " << link;
      fs::remove(dir / link);
    }
    EXPECT_EQ(slurp(dir / c.written), "through") << c.name;
    put(dir / "out.txt", "old");
  }
}

// A descriptor holding the lock of `path`, as the process that made a
// temporary holds it; a process of another PID namespace looks gone from
// here, so the temporaries below are named after a gone process.
int heldLock(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0) << path;
  EXPECT_EQ(::flock(fd, LOCK_EX), 0) << path;
  return fd;
}

TEST_F(OutputTest, AKilledWriteLeavesNoTemporaryAfterTheNextWrite) {
  const pid_t child = ::fork();
  if (child == 0) {
    fileio::OutputFile out((dir / "out.txt").string());
    out.write(std::string(200'000, 'n'));
    ::raise(SIGKILL);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_EQ(slurp(dir / "out.txt"), "old");
  // Named temporaries, as a file system without nameless files leaves them:
  // a dead one (no lock), one of a live process (PID 1, but unlocked: dead
  // too), one a live process holds though its PID looks gone, one still
  // being made (no permissions yet), and one of another file.
  const std::string gone = std::to_string(goneProcess());
  put(dir / (".out.txt.tmp-" + gone + "-0"), "stale");
  put(dir / ".out.txt.tmp-1-0", "unlocked");
  put(dir / (".out.txt.tmp-" + gone + "-1"), "live");
  put(dir / (".out.txt.tmp-" + gone + "-2"), "being made");
  fs::permissions(dir / (".out.txt.tmp-" + gone + "-2"), fs::perms::none);
  put(dir / (".other.txt.tmp-" + gone + "-0"), "another file's");
  const int live = heldLock(dir / (".out.txt.tmp-" + gone + "-1"));
  std::string error;
  ASSERT_TRUE(fileio::writeWhole((dir / "out.txt").string(), "new", error)) << error;
  EXPECT_EQ(entries(dir), (std::set<std::string>{"out.txt", ".out.txt.tmp-" + gone + "-1", ".out.txt.tmp-" + gone + "-2",
                                                  ".other.txt.tmp-" + gone + "-0"}));
  ::close(live);
  EXPECT_EQ(fileio::removeStaleTemporaries((dir / "out.txt").string()), 1u) << "its lock free, it is dead";
}

// Where the file lies does not matter, what it is does: a regular file in
// /dev/shm is replaced (a reader of the old one still reads it whole), a
// device is written straight; a loop of links fails and stays; a file with
// set-ID bits loses them; a path near PATH_MAX works.
TEST_F(OutputTest, WhatTheTargetIsDecidesNotWhereItLies) {
  std::string error;
  if (fs::is_directory("/dev/shm")) {
    const fs::path shm = fs::path("/dev/shm") / ("output-test-" + std::to_string(::getpid()));
    put(shm, "old");
    const int reader = ::open(shm.c_str(), O_RDONLY);
    EXPECT_TRUE(fileio::writeWhole(shm.string(), "new bytes", error)) << error;
    char got[16] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 3) << "the old file is whole, not emptied in place";
    ::close(reader);
    EXPECT_EQ(slurp(shm), "new bytes");
    fs::remove(shm);
  }
  fs::create_symlink("loop-b", dir / "loop-a");
  fs::create_symlink("loop-a", dir / "loop-b");
  EXPECT_FALSE(fileio::writeWhole((dir / "loop-a").string(), "x", error));
  EXPECT_EQ(error, "cannot write " + (dir / "loop-a").string() + ": Too many levels of symbolic links");
  EXPECT_TRUE(fs::is_symlink(dir / "loop-a"));

  fs::permissions(dir / "out.txt", fs::perms::set_uid | fs::perms::set_gid | fs::perms::owner_all | fs::perms::group_read);
  ASSERT_TRUE(fileio::writeWhole((dir / "out.txt").string(), "new", error)) << error;
  EXPECT_EQ(fs::status(dir / "out.txt").permissions(), fs::perms::owner_all | fs::perms::group_read);

  // Folders of 200 bytes down to a path of 4090 bytes (PATH_MAX is 4096 with
  // its NUL), then a name that leaves 1 byte.
  fs::path deep = dir;
  while (deep.string().size() + 201 + 60 < PATH_MAX) deep /= std::string(200, 'd');
  fs::create_directories(deep);
  const size_t room = PATH_MAX - 1 - deep.string().size() - 1;
  for (size_t length : {room - 6, room}) {
    const fs::path target = deep / std::string(length, 'f');
    ASSERT_LT(target.string().size(), size_t{PATH_MAX});
    EXPECT_TRUE(fileio::writeWhole(target.string(), "deep", error)) << target.string().size() << ": " << error;
    EXPECT_EQ(slurp(target), "deep") << target.string().size();
    fs::remove(target);
  }
  EXPECT_TRUE(fs::is_empty(deep));
}

// A file past `ulimit -f` is a failed write (EFBIG), not a process killed by
// SIGXFSZ; the old file stays.
TEST_F(OutputTest, AFilePastTheSizeLimitFailsItsWrite) {
  const pid_t child = ::fork();
  if (child == 0) {
    const struct rlimit limit = {4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string error;
    const bool written = fileio::writeWhole((dir / "out.txt").string(), std::string(100'000, 'n'), error);
    ::_exit(!written && error == "cannot write " + (dir / "out.txt").string() + ": File too large" ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(slurp(dir / "out.txt"), "old");
  EXPECT_EQ(entries(dir), std::set<std::string>{"out.txt"});
}

TEST_F(OutputTest, SamePlaceTellsOneFileUnderTwoNames) {
  fs::create_symlink("out.txt", dir / "link");
  fs::create_symlink("new.txt", dir / "dangling");
  struct Case {
    std::string a, b;
    bool same;
  };
  const Case cases[] = {
      {(dir / "out.txt").string(), (dir / "out.txt").string(), true},
      {(dir / "out.txt").string(), (dir / "link").string(), true},
      {(dir / "out.txt").string(), (dir / "." / "out.txt").string(), true},
      {(dir / "new.txt").string(), (dir / "dangling").string(), true},
      {(dir / "new.txt").string(), (dir / "sub" / ".." / "new.txt").string(), true},
      {(dir / "out.txt").string(), (dir / "new.txt").string(), false},
      {(dir / "a").string(), (dir / "b").string(), false},
  };
  for (const Case& c : cases) EXPECT_EQ(fileio::samePlace(c.a, c.b), c.same) << c.a << " / " << c.b;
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

TEST_F(OutputTest, ASetFailingAnywhereBeforeItsRenamesReplacesNone) {
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) put(dir / name, "old");
  for (int failing = 0; failing < 3; ++failing) {
    fileio::OutputFile a((dir / "a.txt").string()), b((dir / "b.txt").string()), c((dir / "c.txt").string());
    std::vector<fileio::OutputFile*> set = {&a, &b, &c};
    for (fileio::OutputFile* output : set) output->write("new");
    set[static_cast<size_t>(failing)]->open((dir / "missing" / "x").string());
    EXPECT_FALSE(fileio::commitTogether(set)) << failing;
    EXPECT_NE(fileio::firstError(set).find("No such file or directory"), std::string::npos) << fileio::firstError(set);
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) EXPECT_EQ(slurp(dir / name), "old") << failing << " " << name;
  }
  fileio::OutputFile a((dir / "a.txt").string()), b((dir / "b.txt").string()), c((dir / "c.txt").string());
  for (fileio::OutputFile* output : {&a, &b, &c}) output->write("new");
  ASSERT_TRUE(fileio::commitTogether({&a, &b, &c}));
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) EXPECT_EQ(slurp(dir / name), "new") << name;
  EXPECT_EQ(entries(dir), (std::set<std::string>{"a.txt", "b.txt", "c.txt", "out.txt"}));
}

// A child that writes half an output, then gets `signal`.
TEST_F(OutputTest, ASignalRemovesTheTemporaries) {
  for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE}) {
    const pid_t child = ::fork();
    if (child == 0) {
      fileio::OutputFile out((dir / "out.txt").string());
      out.write(std::string(100'000, 'n'));
      ::raise(signal);
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "ends by its signal: " << status;
    EXPECT_EQ(slurp(dir / "out.txt"), "old");
    EXPECT_EQ(entries(dir), (std::set<std::string>{"out.txt"})) << "signal " << signal;
  }
}

// Where the file system cannot make nameless files (here: /proc hidden, so
// they could not be named), the temporary has a name from the start: it is
// locked while its process lives, and removed when one of the ending
// signals ends the process.
TEST_F(OutputTest, ANamedTemporaryIsLockedAndRemovedOnEveryEndingSignal) {
  for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE}) {
    const pid_t child = ::fork();
    if (child == 0) {
      if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          ::mount("tmpfs", "/proc", "tmpfs", 0, "size=64k") != 0) {
        ::_exit(77);
      }
      fileio::OutputFile out((dir / "out.txt").string());
      out.write(std::string(100'000, 'n'));
      int named = 0, locked = 0;
      for (const std::string& name : entries(dir)) {
        if (name.rfind(".out.txt.tmp-", 0) != 0) continue;
        ++named;
        const int fd = ::open((dir / name).c_str(), O_RDONLY);
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && (fs::status(dir / name).permissions() & fs::perms::all) != fs::perms::none) {
          ++locked;
        }
        if (fd >= 0) ::close(fd);
      }
      if (named != 1 || locked != 1) ::_exit(10 + named * 2 + locked);
      ::raise(signal);
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot hide /proc here (not root?)";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "signal " << signal << ": " << status;
    EXPECT_EQ(slurp(dir / "out.txt"), "old");
    EXPECT_EQ(entries(dir), std::set<std::string>{"out.txt"}) << "signal " << signal;
  }
}

}  // namespace
