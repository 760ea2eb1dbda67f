// taluko-surface: a file it cannot write is a failure with its reason
// (status 1), not a usage error.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/runner.h"

namespace {

namespace fs = std::filesystem;

using testsupport::slurp;

TEST(TalukoSurface, AFailedWriteEndsWithStatus1AndTheReason) {
  struct Case {
    const char* output;
    const char* reason;
  };
  const Case cases[] = {
      {"--output /dev/full", "cannot write /dev/full: No space left on device"},
      {"--output /nonexistent-folder/3D.DAT", "cannot write /nonexistent-folder/3D.DAT: No such file or directory"},
      {"> /dev/full", "cannot write to standard output: No space left on device"},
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

}  // namespace
