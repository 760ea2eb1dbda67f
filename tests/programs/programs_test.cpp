// The programs as a user starts them where the ground is odd: from a folder
// that has been deleted, or given a surface that is no file. Each ends with
// status 0, 1 or 2 and says why; none aborts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/runner.h"

namespace {

namespace fs = std::filesystem;

using testsupport::slurp;

struct Finished {
  int status = -1;
  std::string errors;
};

class ProgramsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("programs-test-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // `command` run by the shell from `folder`, with no display; with `deleted`
  // the folder is removed first, the command staying in it.
  Finished run(const fs::path& folder, const std::string& command, bool deleted = false) const {
    const fs::path errors = dir / "errors";
    const std::string line = "cd '" + folder.string() + "' && " + (deleted ? "rmdir \"$PWD\" && " : "") +
                             "DISPLAY= WAYLAND_DISPLAY= " + command + " 2>'" + errors.string() + "' </dev/null >/dev/null";
    const int status = std::system(line.c_str());
    Finished finished;
    finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    finished.errors = slurp(errors);
    return finished;
  }
  static std::string program(const char* name) { return (testsupport::buildDir() / name).string(); }

  fs::path dir;
};

// The machine's disk is a folder it was given, and the programs never change
// their own: outputs named relative to a deleted folder cannot be written
// (status 1, named), and everything else works.
TEST_F(ProgramsTest, ADeletedCurrentFolderEndsEveryProgramWithStatus0Or1) {
  const std::string data = (testsupport::sourceDir() / "data").string();
  const std::string gone = (dir / "gone").string();
  const std::string out = dir.string();
  const struct {
    std::string command;
    int status;
    std::string said;  // what standard error holds
  } cases[] = {
      {program("taluko-surface") + " vase --output " + out + "/vase.dat", 0, ""},
      {program("taluko-surface") + " vase", 0, ""},
      {program("taluko-headless") + " --data " + data + " --trace " + out + "/t.txt --keys 'xx45\\rx0\\r'", 0, ""},
      {program("taluko-headless") + " --keys 'xx45\\rx0\\r'", 0, ""},
      {program("taluko-headless") + " --data " + data + " --keys 'xx{shot a.png}0\\r'", 1, "cannot write a.png: "},
      {program("taluko-headless") + " --data " + data + " --trace t.txt --keys 'xx0\\r'", 1, "cannot write t.txt: "},
      {program("taluko-headless") + " --data " + data + " --record r.gif --keys 'xx45\\rx0\\r'", 1, "cannot write r.gif: "},
      {program("taluko-headless") + " --data rel --keys 'xx0\\r'", 1, "cannot use the data folder rel: "},
      {program("taluko-text") + " --out rel.png hello", 1, "cannot write rel.png: "},
      {program("taluko-text") + " --out " + out + "/t.png hello", 0, ""},
      {program("taluko-sprite") + " to-spr --fit " + data + "/../docs/panel.png o.spr o.pal", 1, "cannot write o.spr: "},
  };
  for (const auto& c : cases) {
    fs::create_directories(gone);
    const Finished r = run(gone, c.command, true);
    EXPECT_EQ(r.status, c.status) << c.command << ": " << r.errors;
    EXPECT_NE(r.errors.find(c.said), std::string::npos) << c.command << ": " << r.errors;
    if (c.said.empty()) {
      EXPECT_EQ(r.errors, "") << c.command;
    }
  }
  EXPECT_GT(fs::file_size(dir / "vase.dat"), 1000u);
  EXPECT_NE(slurp(dir / "t.txt").find(" end 0"), std::string::npos);
  EXPECT_GT(fs::file_size(dir / "t.png"), 0u);
}

#ifdef TALUKO_WINDOW_BUILT
// taluko checks a surface of one's own before it opens a window, and says
// what is wrong with it: so all of this holds without a display.
TEST_F(ProgramsTest, TalukoSaysWhatKeepsASurfaceFromBeingTaken) {
  ASSERT_EQ(::mkfifo((dir / "fifo.dat").c_str(), 0600), 0);
  fs::create_symlink("loop.dat", dir / "loop.dat");
  fs::create_directory(dir / "folder.dat");
  const std::string taluko = program("taluko");
  const struct {
    std::string arguments;
    int status;
    std::string said;
  } cases[] = {
      {"--surface fifo.dat", 1, "the surface " + dir.string() + "/fifo.dat cannot be read: a FIFO, not a regular file"},
      {"--surface /dev/zero", 1, "the surface /dev/zero cannot be read: a device, not a regular file"},
      {"--surface folder.dat", 1, "the surface " + dir.string() + "/folder.dat cannot be read: a directory, not a file"},
      {"--surface loop.dat", 1, "the surface " + dir.string() + "/loop.dat cannot be read: Too many levels of symbolic links"},
      {"--surface none.dat", 1, "the surface " + dir.string() + "/none.dat cannot be read: No such file or directory"},
      {"--surface ''", 2, "--surface needs a value"},
      {"--surface=", 2, "--surface needs a value"},
  };
  for (const auto& c : cases) {
    const Finished r = run(dir, taluko + " " + c.arguments);
    EXPECT_EQ(r.status, c.status) << c.arguments << ": " << r.errors;
    EXPECT_EQ(r.errors.rfind("taluko: " + c.said + (c.status == 2 ? " (try 'taluko --help')\n" : "\n"), 0), 0u)
        << c.arguments << ": " << r.errors;
  }
  // From a deleted folder, a relative name is a file that is not there.
  fs::create_directories(dir / "gone");
  const Finished r = run(dir / "gone", taluko + " --surface rel.dat", true);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errors, "taluko: the surface rel.dat cannot be read: No such file or directory\n");
}

// A surface that views is taken, whatever follows its numbers: it then
// waits for a display, which there is none of (status 1, said so).
TEST_F(ProgramsTest, TalukoTakesASurfaceWithAnEndOfFileMarkOrTextAfterItsNumbers) {
  const std::string surface = slurp(testsupport::sourceDir() / "data" / "3D.DAT");
  std::ofstream(dir / "eof.dat", std::ios::binary) << surface << "\x1a" << "END OF FILE";
  std::ofstream(dir / "text.dat", std::ios::binary) << surface << "A line of text\r\n";
  for (const char* file : {"eof.dat", "text.dat"}) {
    const Finished r = run(dir, program("taluko") + " --surface " + file);
    EXPECT_EQ(r.status, 1) << file;
    EXPECT_EQ(r.errors.rfind("taluko: no display to open a window on", 0), 0u) << file << ": " << r.errors;
  }
}
#endif

}  // namespace
