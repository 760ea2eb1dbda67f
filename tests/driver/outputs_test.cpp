// Every file the runner and the tools write, killed or refused at chosen
// moments: a kill (a signal injected into a write or the rename by strace,
// or sent while the run goes on) leaves the old file whole or the new one
// whole; SIGINT and SIGTERM leave no temporary either. A file that cannot be
// written (/dev/full, a missing folder, a full 64 KiB tmpfs) ends the run
// with status 1, naming the file and the reason, and leaves no file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "fileio/png_codec.h"
#include "support/demo.h"
#include "support/runner.h"

namespace {

namespace fs = std::filesystem;

using testsupport::slurp;

void put(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Every entry of a folder with its bytes.
std::map<std::string, std::string> contents(const fs::path& folder) {
  std::map<std::string, std::string> all;
  for (const auto& e : fs::directory_iterator(folder)) {
    all[e.path().filename().string()] = e.is_regular_file() ? slurp(e.path()) : "<not a file>";
  }
  return all;
}

// A program for users sits at the top of the build, a maker of data in tools/.
std::string tool(const std::string& name) {
  const fs::path top = testsupport::buildDir() / name;
  return (fs::exists(top) ? top : testsupport::buildDir() / "tools" / name / name).string();
}

struct Finished {
  int status = -1;      // exit status, or 128 + signal
  std::string errors;   // standard error
};

// Runs a shell command in `dir`; standard error is kept.
Finished run(const fs::path& dir, const std::string& command) {
  const fs::path errors = dir.parent_path() / (dir.filename().string() + ".stderr");
  const std::string line = "cd '" + dir.string() + "' && " + command + " 2>'" + errors.string() + "' </dev/null >/dev/null";
  const int status = std::system(line.c_str());
  Finished result;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.errors = slurp(errors);
  fs::remove(errors);
  return result;
}

// Starts `argv` in `dir` with TMPDIR set to `tmp`, signals as by default
// (a shell's background job would ignore SIGINT), standard output and error
// discarded; sends `signal` after `delay`, and waits for it.
void signalWhileRunning(const fs::path& dir, const fs::path& tmp, std::vector<std::string> argv, int signal,
                        std::chrono::milliseconds delay) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    ::setenv("TMPDIR", tmp.c_str(), 1);
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  std::this_thread::sleep_for(delay);
  ::kill(child, signal);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "still running when signalled: " << status;
}

const std::string kKeys = "xx45\\rx0\\r";

// The runner's outputs, each as a command writing OUT.
struct Output {
  const char* name;
  std::string arguments;  // with OUT for the file
};
const std::vector<Output> kRunnerOutputs = {
    {"shot", "--keys 'xx45\\r{shot OUT}x0\\r'"},
    {"text", "--keys 'xx45\\r{text OUT}x0\\r'"},
    {"trace", "--keys '" + kKeys + "' --trace OUT"},
    {"record", "--keys '" + kKeys + "' --record OUT"},
};

std::string with(std::string text, const std::string& out) {
  for (size_t at = text.find("OUT"); at != std::string::npos; at = text.find("OUT", at + out.size())) {
    text.replace(at, 3, out);
  }
  return text;
}

class OutputsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("outputs-test-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "run");
    testsupport::copyData(dir / "run", testsupport::kDemoData);
  }
  void TearDown() override {
    if (mounted) ::umount2((dir / "small").c_str(), MNT_DETACH);
    fs::remove_all(dir);
  }

  // A full 64 KiB tmpfs at dir/small, or false with a note when mounting is
  // not permitted (in CI a failed mount is a failure: /dev/full covers the
  // same paths then, but the skip must be seen).
  bool mountSmall() {
    fs::create_directories(dir / "small");
    if (::mount("tmpfs", (dir / "small").c_str(), "tmpfs", 0, "size=64k") != 0) return false;
    mounted = true;
    put(dir / "small" / "filler", std::string(1 << 20, 'f'));  // fills it
    return true;
  }

  fs::path dir;
  bool mounted = false;
};

TEST_F(OutputsTest, AnOutputThatCannotBeWrittenEndsTheRunWithStatus1AndItsReason) {
  const bool small = mountSmall();
  if (!small) {
    const char* ci = std::getenv("CI");
    ASSERT_FALSE(ci != nullptr && std::string(ci) == "true") << "cannot mount a small tmpfs in CI";
    std::cerr << "note: cannot mount a tmpfs here; the full-disk cases are left out, /dev/full covers them\n";
  }
  struct Place {
    std::string path;
    std::string reason;
  };
  std::vector<Place> places = {
      {"/dev/full", "No space left on device"},
      {(dir / "missing" / "out").string(), "No such file or directory"},
  };
  if (small) places.push_back({(dir / "small" / "out").string(), "No space left on device"});
  for (const Output& output : kRunnerOutputs) {
    for (const Place& place : places) {
      const Finished r = run(dir / "run", tool("taluko-headless") + " " + with(output.arguments, place.path));
      EXPECT_EQ(r.status, 1) << output.name << " to " << place.path << ": " << r.errors;
      EXPECT_NE(r.errors.find("cannot write " + place.path + ": " + place.reason), std::string::npos)
          << output.name << ": " << r.errors;
    }
  }
  if (small) {
    EXPECT_EQ(contents(dir / "small").size(), 1u) << "no file, not even an empty one, beside the filler";
  }
}

// The tools on a full disk, and into /dev/full: status 1 with the reason, no
// file left (not even an empty one), the old files kept.
TEST_F(OutputsTest, AToolOnAFullDiskEndsWithStatus1AndLeavesNothing) {
  const bool small = mountSmall();
  if (!small) {
    const char* ci = std::getenv("CI");
    ASSERT_FALSE(ci != nullptr && std::string(ci) == "true") << "cannot mount a small tmpfs in CI";
    GTEST_SKIP() << "cannot mount a tmpfs here";
  }
  fileio::IndexedImage picture;
  picture.width = 40;
  picture.height = 16;
  for (int i = 0; i < 16; ++i) picture.palette.push_back({uint8_t(i * 16), uint8_t(255 - i * 16), uint8_t(i * 8)});
  for (int i = 0; i < 40 * 16; ++i) picture.pixels.push_back(uint8_t(i % 16));
  std::string error;
  ASSERT_TRUE(fileio::writeIndexedPng((dir / "in.png").string(), picture, error)) << error;
  const std::string full = (dir / "small").string();
  struct Case {
    std::string command;
    std::string said;
  };
  const Case cases[] = {
      {tool("taluko-sprite") + " to-spr in.png " + full + "/P.SPR " + full + "/P.PAL",
       "cannot write " + full + "/P.SPR: No space left on device"},
      {tool("make-picture") + " " + full, "cannot write " + full + "/DORAVIN.SPR: No space left on device"},
      {tool("make-fonts") + " --english " + full + "/E.FNT", "cannot write " + full + "/E.FNT: No space left on device"},
      {tool("taluko-text") + " --out " + full + "/t.png hello", "cannot write " + full + "/t.png: No space left on device"},
      {tool("taluko-sprite") + " to-spr in.png /dev/full P.PAL", "cannot write /dev/full: No space left on device"},
  };
  for (const Case& c : cases) {
    const Finished r = run(dir, c.command);
    EXPECT_EQ(r.status, 1) << c.command << ": " << r.errors;
    EXPECT_NE(r.errors.find(c.said), std::string::npos) << c.command << ": " << r.errors;
    EXPECT_EQ(contents(dir / "small").size(), 1u) << c.command << ": only the filler";
  }
  EXPECT_FALSE(fs::exists(dir / "P.PAL")) << "the pair is both or neither";
}

// A signal injected at the n-th write (or at the rename) of the run, as the
// call returns: the target is the old file or the whole new one, and with
// SIGINT or SIGTERM the folder holds nothing else.
TEST_F(OutputsTest, AKillAtAnyWriteLeavesTheOldFileOrTheNewOneWhole) {
  if (std::system("command -v strace >/dev/null") != 0) GTEST_SKIP() << "strace is not installed";
  for (const Output& output : kRunnerOutputs) {
    const std::string command = tool("taluko-headless") + " " + with(output.arguments, "../out/OUT.BIN");
    fs::create_directories(dir / "out");
    ASSERT_EQ(run(dir / "run", command).status, 0) << output.name;
    const std::string whole = slurp(dir / "out" / "OUT.BIN");
    put(dir / "out" / "OUT.BIN", "old");
    for (const char* signal : {"SIGTERM", "SIGINT", "SIGKILL"}) {
      for (const std::string at : {"write:when=1", "write:when=3", "write:when=8", "write:when=20", "renameat"}) {
        const std::string syscall = at.substr(0, at.find(':'));
        const std::string when = at.find(':') == std::string::npos ? "" : ":" + at.substr(at.find(':') + 1);
        run(dir / "run", "strace -f -o /dev/null -e trace=" + syscall + " -e inject=" + syscall + ":signal=" + signal +
                             when + " " + command);
        const std::string now = slurp(dir / "out" / "OUT.BIN");
        EXPECT_TRUE(now == "old" || now == whole) << output.name << " " << signal << " at " << at << ": "
                                                  << now.size() << " bytes";
        if (std::string(signal) != "SIGKILL") {
          EXPECT_EQ(contents(dir / "out").size(), 1u) << output.name << " " << signal << " at " << at;
        }
        fs::remove_all(dir / "out");
        fs::create_directories(dir / "out");
        put(dir / "out" / "OUT.BIN", "old");
      }
    }
  }
}

TEST_F(OutputsTest, ARefusedSyncOrRenameIsAFailureAndTheOldFileStays) {
  if (std::system("command -v strace >/dev/null") != 0) GTEST_SKIP() << "strace is not installed";
  for (const char* fault : {"fsync:error=EIO", "renameat:error=EXDEV"}) {
    for (const Output& output : kRunnerOutputs) {
      put(dir / "OUT.BIN", "old");
      const std::string syscall = std::string(fault).substr(0, std::string(fault).find(':'));
      const Finished r = run(dir / "run", "strace -f -o /dev/null -e trace=" + syscall + " -e inject=" + fault + " " +
                                         tool("taluko-headless") + " " + with(output.arguments, "../OUT.BIN"));
      EXPECT_EQ(r.status, 1) << output.name << " " << fault;
      EXPECT_NE(r.errors.find("cannot write ../OUT.BIN: "), std::string::npos) << r.errors;
      EXPECT_EQ(slurp(dir / "OUT.BIN"), "old");
    }
  }
}

// The runner's outputs are one set: a run that fails (a turn that finds no
// view, one output that cannot be written) replaces none of them, whatever
// the others; a run that ends as the program ends (the key script run out
// at a view, status 3) replaces all.
TEST_F(OutputsTest, ARunThatFailsReplacesNoneOfItsOutputs) {
  const std::vector<std::string> names = {"keep.gif", "keep.trace", "keep.png", "keep.txt"};
  const std::string outputs = " --record ../keep.gif --trace ../keep.trace";
  struct Case {
    const char* name;
    std::string arguments;
    int status;
    bool replaced;
  };
  const Case cases[] = {
      {"a turn with no view", "--turntable 5 --keys 'xx{shot ../keep.png}{text ../keep.txt}0\\r'", 1, false},
      {"a shot into a missing folder",
       "--keys 'xx45\\r{shot ../keep.png}{text ../keep.txt}{shot ../missing/x.png}x0\\r'", 1, false},
      {"the script run out at a view", "--keys 'xx45\\r{shot ../keep.png}{text ../keep.txt}'", 3, true},
  };
  for (const Case& c : cases) {
    for (const std::string& name : names) put(dir / name, "old");
    const Finished r = run(dir / "run", tool("taluko-headless") + " " + c.arguments + outputs);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.errors;
    for (const std::string& name : names) {
      EXPECT_EQ(slurp(dir / name) != "old", c.replaced) << c.name << ": " << name;
    }
    EXPECT_FALSE(fs::exists(dir / "missing")) << c.name;
  }
  // A file of /dev/shm is replaced whole like any other: a write refused
  // half-way leaves the old one. (AddressSanitizer makes writes of its own,
  // which the refusal would hit too.)
  if (!testsupport::kAddressSanitizer && std::system("command -v strace >/dev/null") == 0 && fs::is_directory("/dev/shm")) {
    const fs::path shm = fs::path("/dev/shm") / ("outputs-test-" + std::to_string(::getpid()) + ".txt");
    put(shm, "old");
    const Finished r = run(dir / "run", "strace -f -o /dev/null -e trace=write -e inject=write:error=ENOSPC " +
                                            tool("taluko-headless") + " --keys 'xx45\\r{text " + shm.string() + "}x0\\r'");
    EXPECT_EQ(r.status, 1) << r.errors;
    EXPECT_EQ(slurp(shm), "old");
    fs::remove(shm);
  }
}

// A recording of real time ended by a signal half-way leaves the old GIF.
TEST_F(OutputsTest, ARecordingEndedByASignalLeavesNoGifWithoutATrailer) {
  for (int signal : {SIGTERM, SIGINT}) {
    fs::create_directories(dir / "out");
    put(dir / "out" / "run.gif", "old");
    signalWhileRunning(dir / "run", dir / "out",
                       {tool("taluko-headless"), "--realtime", "--keys", "xx45\\rx0\\r", "--record", "../out/run.gif"},
                       signal, std::chrono::milliseconds(1000));
    EXPECT_EQ(contents(dir / "out"), (std::map<std::string, std::string>{{"run.gif", "old"}})) << signal;
    fs::remove_all(dir / "out");
  }
}

// taluko-sprite's pair is both old or both new, whichever write or rename
// the signal comes at.
TEST_F(OutputsTest, ToSprLeavesBothFilesOldOrBothNew) {
  if (std::system("command -v strace >/dev/null") != 0) GTEST_SKIP() << "strace is not installed";
  const fs::path work = dir / "sprite";
  fs::create_directories(work);
  fileio::IndexedImage picture;
  picture.width = 40;
  picture.height = 16;
  for (int i = 0; i < 16; ++i) picture.palette.push_back({uint8_t(i * 16), uint8_t(255 - i * 16), uint8_t(i * 8)});
  for (int i = 0; i < 40 * 16; ++i) picture.pixels.push_back(uint8_t(i % 16));
  std::string error;
  ASSERT_TRUE(fileio::writeIndexedPng((work / "in.png").string(), picture, error)) << error;
  const std::string command = tool("taluko-sprite") + " to-spr in.png P.SPR P.PAL";
  const Finished made = run(work, command);
  ASSERT_EQ(made.status, 0) << made.errors;
  const std::string spr = slurp(work / "P.SPR"), pal = slurp(work / "P.PAL");
  for (const char* signal : {"SIGTERM", "SIGINT"}) {
    for (const std::string at : {"write:when=1", "write:when=2", "write:when=3", "renameat:when=1", "renameat:when=2"}) {
      put(work / "P.SPR", "old spr");
      put(work / "P.PAL", "old pal");
      const std::string syscall = at.substr(0, at.find(':'));
      run(work, "strace -f -o /dev/null -e trace=" + syscall + " -e inject=" + syscall + ":signal=" + signal + ":" +
                    at.substr(at.find(':') + 1) + " " + command);
      const auto now = contents(work);
      const bool old = now.at("P.SPR") == "old spr" && now.at("P.PAL") == "old pal";
      const bool fresh = now.at("P.SPR") == spr && now.at("P.PAL") == pal;
      EXPECT_TRUE(old || fresh) << signal << " at " << at;
      EXPECT_EQ(now.size(), 3u) << signal << " at " << at << ": no temporary";
      if (at == "write:when=1") {
        EXPECT_TRUE(old) << signal << ": killed at its first write";
      }
    }
  }
}

// A set of outputs (to-spr's pair, make-picture's files and preview) under
// a kill or a refused call at each step of its end: every file is written,
// synced and named beside its target before the first rename, so a kill or
// a failure before the renames leaves every old file, and a SIGKILL after
// the k-th rename leaves exactly the first k new. A refused k-th rename says
// which files were already replaced. What a SIGKILL leaves behind (a named
// temporary, a scratch folder) is gone after the next run.
TEST_F(OutputsTest, ASetIsAllOldOrAllNewUnlessKilledDuringItsRenames) {
  if (std::system("command -v strace >/dev/null") != 0) GTEST_SKIP() << "strace is not installed";
  struct Set {
    const char* name;
    std::string command;
    std::vector<std::string> files;  // in the order they are renamed
    std::vector<std::string> points;  // "SIGNAL@call:when=N" or "call:error=E:when=N"
  };
  const fs::path work = dir / "set";
  fs::create_directories(work / "d");
  fileio::IndexedImage picture;
  picture.width = 40;
  picture.height = 16;
  for (int i = 0; i < 16; ++i) picture.palette.push_back({uint8_t(i * 16), uint8_t(255 - i * 16), uint8_t(i * 8)});
  for (int i = 0; i < 40 * 16; ++i) picture.pixels.push_back(uint8_t(i % 16));
  std::string error;
  ASSERT_TRUE(fileio::writeIndexedPng((work / "in.png").string(), picture, error)) << error;
  const Set sets[] = {
      {"to-spr", tool("taluko-sprite") + " to-spr in.png d/P.SPR d/P.PAL", {"d/P.SPR", "d/P.PAL"},
       {"SIGKILL@write:when=1", "SIGKILL@fsync:when=2", "SIGKILL@linkat:when=1", "SIGKILL@linkat:when=2",
        "SIGKILL@renameat:when=1", "SIGKILL@renameat:when=2", "SIGTERM@renameat:when=1", "fsync:error=EIO:when=2",
        "linkat:error=ENOSPC:when=2+", "renameat:error=EXDEV:when=1", "renameat:error=EXDEV:when=2"}},
      {"make-picture", tool("make-picture") + " d --preview d/p.png",
       {"d/DORAVIN.SPR", "d/DORAVIN.PAL", "d/QEL.PAL", "d/p.png"},
       {"SIGKILL@linkat:when=3", "SIGKILL@renameat:when=2", "fsync:error=EIO:when=4", "linkat:error=EACCES:when=4+", "renameat:error=EXDEV:when=3"}},
  };
  for (const Set& set : sets) {
    fs::remove_all(work / "d");
    fs::create_directories(work / "d");
    const Finished made = run(work, set.command);
    ASSERT_EQ(made.status, 0) << set.name << ": " << made.errors;
    std::map<std::string, std::string> fresh;
    for (const std::string& file : set.files) fresh[file] = slurp(work / file);
    for (const std::string& point : set.points) {
      for (const std::string& file : set.files) put(work / file, "old " + file);
      const size_t at = point.find('@');
      const bool kill = at != std::string::npos;
      const std::string call = kill ? point.substr(at + 1) : point;
      const std::string syscall = call.substr(0, call.find(':'));
      const std::string inject = kill ? syscall + ":signal=" + point.substr(0, at) + call.substr(call.find(':')) : call;
      const Finished r = run(work, "strace -f -o /dev/null -e trace=" + syscall + " -e inject=" + inject + " " + set.command);
      const size_t when = std::stoul(call.substr(call.rfind('=') + 1));  // "2+" is 2
      // How many of the set are new: the renames made before the kill or refusal.
      size_t renamed = syscall == "renameat" ? when - 1 : 0;
      if (kill && point.rfind("SIGKILL", 0) != 0 && syscall == "renameat") renamed = set.files.size();
      for (size_t i = 0; i < set.files.size(); ++i) {
        const std::string now = slurp(work / set.files[i]);
        EXPECT_EQ(now, i < renamed ? fresh[set.files[i]] : "old " + set.files[i])
            << set.name << " " << point << ": " << set.files[i];
      }
      if (!kill) {
        EXPECT_EQ(r.status, 1) << set.name << " " << point;
        EXPECT_NE(r.errors.find("cannot write "), std::string::npos) << set.name << " " << point << ": " << r.errors;
        EXPECT_EQ(r.errors.find("already replaced") != std::string::npos, renamed > 0) << point << ": " << r.errors;
      }
      // The next run leaves nothing of this one.
      ASSERT_EQ(run(work, set.command).status, 0) << set.name << " " << point;
      EXPECT_EQ(contents(work / "d").size(), set.files.size()) << set.name << " " << point;
    }
  }
}

// Runs of to-spr at the same time into one pair, half of one picture and
// half of another: each round leaves one run's pair whole, never the .SPR
// of one with the .PAL of the other (each set's renames hold its folder's
// lock).
TEST_F(OutputsTest, ToSprRunsAtOnceIntoOnePairLeaveOneRunsPair) {
  const fs::path work = dir / "race";
  fs::create_directories(work);
  for (int which = 0; which < 2; ++which) {
    fileio::IndexedImage picture;
    picture.width = 40;
    picture.height = 16;
    for (int i = 0; i < 16; ++i) picture.palette.push_back({uint8_t(i * 16 + which), uint8_t(255 - i * 16), uint8_t(i * 8)});
    for (int i = 0; i < 40 * 16; ++i) picture.pixels.push_back(uint8_t((i + which) % 16));
    std::string error;
    ASSERT_TRUE(fileio::writeIndexedPng((work / ("in" + std::to_string(which) + ".png")).string(), picture, error)) << error;
  }
  std::string pairs[2][2];
  for (int which = 0; which < 2; ++which) {
    const std::string in = "in" + std::to_string(which) + ".png";
    ASSERT_EQ(run(work, tool("taluko-sprite") + " to-spr " + in + " P.SPR P.PAL").status, 0);
    pairs[which][0] = slurp(work / "P.SPR");
    pairs[which][1] = slurp(work / "P.PAL");
  }
  ASSERT_NE(pairs[0][0], pairs[1][0]);
  ASSERT_NE(pairs[0][1], pairs[1][1]);
  int mixed = 0;
  for (int round = 0; round < 20; ++round) {
    std::string command = "for i in $(seq 30); do";
    command += " " + tool("taluko-sprite") + " to-spr in$((i % 2)).png P.SPR P.PAL >/dev/null &";
    command += " done; wait";
    run(work, command);
    const std::string spr = slurp(work / "P.SPR"), pal = slurp(work / "P.PAL");
    const bool whole = (spr == pairs[0][0] && pal == pairs[0][1]) || (spr == pairs[1][0] && pal == pairs[1][1]);
    if (!whole) ++mixed;
  }
  EXPECT_EQ(mixed, 0) << "rounds that left a mixed pair, of 20";
  EXPECT_EQ(contents(work).size(), 4u) << "the two pictures and the pair, nothing else";
}

// The other tools: a kill while they write leaves the old file or the new
// one whole (strace delivers SIGTERM as the call returns, SIGKILL as it
// starts); SIGTERM leaves no temporary, nor does SIGKILL once the tool has
// run again. A refused sync or rename is status 1 with the reason, the old
// file kept.
TEST_F(OutputsTest, AToolKilledOrRefusedWhileItWritesLeavesTheOldFile) {
  if (std::system("command -v strace >/dev/null") != 0) GTEST_SKIP() << "strace is not installed";
  struct Case {
    const char* name;
    std::string command;  // writing OUT
  };
  const Case cases[] = {
      {"taluko-surface", tool("taluko-surface") + " vase --no-check --output OUT"},
      {"taluko-text", tool("taluko-text") + " --out OUT hello"},
      {"make-fonts", tool("make-fonts") + " --english OUT"},
  };
  for (const Case& c : cases) {
    const fs::path work = dir / c.name;
    fs::create_directories(work);
    ASSERT_EQ(run(work, with(c.command, "OUT.BIN")).status, 0) << c.name;
    const std::string whole = slurp(work / "OUT.BIN");
    for (const char* signal : {"SIGTERM", "SIGKILL"}) {
      for (const std::string at : {"write:when=1", "write:when=2", "linkat", "renameat"}) {
        put(work / "OUT.BIN", "old");
        const std::string syscall = at.substr(0, at.find(':'));
        const std::string when = at.find(':') == std::string::npos ? "" : ":" + at.substr(at.find(':') + 1);
        run(work, "strace -f -o /dev/null -e trace=" + syscall + " -e inject=" + syscall + ":signal=" + signal + when +
                      " " + with(c.command, "OUT.BIN"));
        const std::string now = slurp(work / "OUT.BIN");
        EXPECT_TRUE(now == "old" || now == whole) << c.name << " " << signal << " at " << at;
        if (at == "write:when=1") {
          EXPECT_EQ(now, "old") << c.name << ": its first write is the file's";
        }
        if (std::string(signal) == "SIGKILL") {
          ASSERT_EQ(run(work, with(c.command, "OUT.BIN")).status, 0) << c.name;
        }
        EXPECT_EQ(contents(work).size(), 1u) << c.name << " " << signal << " at " << at << ": no temporary";
      }
    }
    for (const char* fault : {"fsync:error=EIO", "linkat:error=ENOSPC", "renameat:error=EXDEV"}) {
      put(work / "OUT.BIN", "old");
      const std::string syscall = std::string(fault).substr(0, std::string(fault).find(':'));
      const Finished r = run(work, "strace -f -o /dev/null -e trace=" + syscall + " -e inject=" + fault + " " +
                                       with(c.command, "OUT.BIN"));
      EXPECT_EQ(r.status, 1) << c.name << " " << fault;
      EXPECT_NE(r.errors.find("OUT.BIN: "), std::string::npos) << c.name << " " << fault << ": " << r.errors;
      EXPECT_NE(r.errors.find("cannot write "), std::string::npos) << c.name << " " << fault << ": " << r.errors;
      EXPECT_EQ(slurp(work / "OUT.BIN"), "old") << c.name << " " << fault;
      EXPECT_EQ(contents(work).size(), 1u) << c.name << " " << fault;
    }
  }
}

}  // namespace
