// Runs build/taluko-headless as a user would: in a folder, with options.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct RunResult {
  int status = -1;
  std::string errors;  // standard error
  std::string trace;   // the --trace file, when one was asked for
  long peakKilobytes = 0;  // the child's peak resident set size
};

// The build and source folders (set by the test environment).
std::filesystem::path buildDir();
std::filesystem::path sourceDir();

// Runs taluko-headless in `dir` with `args` and a trace; standard input empty.
RunResult runHeadless(const std::filesystem::path& dir, const std::vector<std::string>& args);

// Copies data/<name> of the source tree into dir.
void copyData(const std::filesystem::path& dir, const std::vector<std::string>& names);

}  // namespace testsupport
