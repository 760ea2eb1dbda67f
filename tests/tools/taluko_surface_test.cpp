// taluko-surface: a file it cannot write is a failure with its reason
// (status 1), not a usage error; bad usage is one line with one hint
// (status 2).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/runner.h"

namespace {

namespace fs = std::filesystem;

using testsupport::slurp;

// Runs taluko-surface through the shell and judges it by its exit status, its words on standard
// error and the files it leaves. Status 0 goes with a written surface, 1 with an output that
// cannot be written and 2 with a command line it does not accept. Messages are sent to a file and
// read back after the run. Temporary names carry the process id, and each test removes its own at
// the end.
TEST(TalukoSurface, AFailedWriteEndsWithStatus1AndTheReason) {
  struct Case {
    const char* output;
    const char* reason;
  };
  // /dev/full can be opened but fails when written to, while a file in a missing folder cannot
  // even be opened. The third case is a shell redirection rather than an option, so the surface
  // goes to standard output.
  const Case cases[] = {
      {"--output /dev/full", "cannot write /dev/full: No space left on device"},
      {"--output /nonexistent-folder/3D.DAT", "cannot write /nonexistent-folder/3D.DAT: No such file or directory"},
      {"> /dev/full", "cannot write standard output: No space left on device"},
  };
  const fs::path tool = testsupport::buildDir() / "taluko-surface";
  const fs::path errors = fs::temp_directory_path() / ("taluko-surface-test-" + std::to_string(::getpid()));
  for (const Case& c : cases) {
    const std::string command = tool.string() + " vase --no-check " + c.output + " 2>" + errors.string();
    const int status = std::system(command.c_str());
    const std::string said = slurp(errors);
    EXPECT_EQ(WEXITSTATUS(status), 1) << c.output;
    EXPECT_NE(said.find(c.reason), std::string::npos) << said;
    EXPECT_EQ(said.find("--help"), std::string::npos) << said;
  }
  fs::remove(errors);
}

// The check of the views reads the surface from the machine's disk, in
// memory: it needs no temporary folder, and writes nothing but the output.
TEST(TalukoSurface, TheCheckNeedsNoTemporaryFolder) {
  const fs::path folder = fs::temp_directory_path() / ("taluko-surface-check-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path tool = testsupport::buildDir() / "taluko-surface";
  // TMPDIR names a missing folder, so an attempt to make a temporary file there would fail.
  // Running inside the new folder makes a stray file in the current one show up in the listing.
  const std::string command = "cd " + folder.string() + " && TMPDIR=/nonexistent-folder " + tool.string() +
                              " vase --output 3D.DAT 2>errors";
  EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 0) << slurp(folder / "errors");
  EXPECT_EQ(slurp(folder / "errors"), "");
  // The shell made this file for the redirection, so it goes before the folder is listed.
  fs::remove(folder / "errors");
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder)) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"3D.DAT"});
  // The surface is the one written without the check.
  const std::string unchecked = "cd " + folder.string() + " && " + tool.string() + " vase --no-check --output unchecked";
  // The second run skips the check and keeps the usual TMPDIR; equal bytes show that checking does
  // not alter the output.
  ASSERT_EQ(std::system(unchecked.c_str()), 0);
  EXPECT_EQ(slurp(folder / "3D.DAT"), slurp(folder / "unchecked"));
  fs::remove_all(folder);
}

TEST(TalukoSurface, BadUsageIsOneLineWithOneHint) {
  struct Case {
    const char* arguments;
    const char* said;
  };
  // The whole value must have the plain form asked for: 1e1 would be 10, inside 0 to 60, and is
  // refused for how it is written, while 60.5 is refused for its size. An empty value counts as
  // none, and -o is reported under its long name. An unknown shape points to --list instead of
  // --help.
  const Case cases[] = {
      {"blob", "taluko-surface: no shape named blob (taluko-surface --list names them)\n"},
      {"vase --lobes=0", "taluko-surface: --lobes needs a whole number from 1 to 36, not '0' (try 'taluko-surface --help')\n"},
      {"vase --lobes 0x10", "taluko-surface: --lobes needs a whole number from 1 to 36, not '0x10' (try 'taluko-surface --help')\n"},
      {"vase --lobes ' 5'", "taluko-surface: --lobes needs a whole number from 1 to 36, not ' 5' (try 'taluko-surface --help')\n"},
      {"vase --lobes 5.0", "taluko-surface: --lobes needs a whole number from 1 to 36, not '5.0' (try 'taluko-surface --help')\n"},
      {"vase --depth 1e1", "taluko-surface: --depth needs a number from 0 to 60, not '1e1' (try 'taluko-surface --help')\n"},
      {"vase --depth 60.5", "taluko-surface: --depth needs a number from 0 to 60, not '60.5' (try 'taluko-surface --help')\n"},
      {"vase --depth", "taluko-surface: --depth needs a value (try 'taluko-surface --help')\n"},
      {"vase --output=", "taluko-surface: --output needs a value (try 'taluko-surface --help')\n"},
      {"vase -o ''", "taluko-surface: --output needs a value (try 'taluko-surface --help')\n"},
      {"", "taluko-surface: name a shape (try 'taluko-surface --help')\n"},
  };
  const fs::path tool = testsupport::buildDir() / "taluko-surface";
  const fs::path errors = fs::temp_directory_path() / ("taluko-surface-usage-" + std::to_string(::getpid()));
  for (const Case& c : cases) {
    // Standard output is thrown away, so what is compared is the complaint alone.
    const std::string command = tool.string() + " " + c.arguments + " >/dev/null 2>" + errors.string();
    const int status = std::system(command.c_str());
    EXPECT_EQ(WEXITSTATUS(status), 2) << c.arguments;
    // Compares all of standard error, so a second line or a second hint would fail as well.
    EXPECT_EQ(slurp(errors), c.said);
  }
  fs::remove(errors);
}

}  // namespace
