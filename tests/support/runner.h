// Runs build/taluko-headless as a user would: in a folder, with options.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// Whether this build runs under AddressSanitizer (its memory and address
// space are not the plain build's).
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
inline constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);
#else
inline constexpr bool kAddressSanitizer = false;
#endif

struct RunResult {
  int status = -1;
  std::string errors;  // standard error
  std::string trace;   // the --trace file, when one was asked for
  long peakKilobytes = 0;  // the child's peak resident set size
};

// The build and source folders (set by the test environment).
std::filesystem::path buildDir();
std::filesystem::path sourceDir();

struct RunOptions {
  // The program to run; empty: the build's taluko-headless.
  std::filesystem::path program;
  // Where run.trace and run.stderr are written; empty: the run's own folder.
  std::filesystem::path outputDir;
  bool trace = true;
  // Run as this user (the caller is root); status 126 when that is refused.
  std::optional<uid_t> runAs;
  // A run that outlasts this is ended by its alarm (status 128 + SIGALRM); 0: no limit.
  unsigned hangSeconds = 0;
};

// The bytes of a file; empty when it cannot be read.
std::string slurp(const std::filesystem::path& path);

// Runs taluko-headless in `dir` with `args`; standard input empty.
RunResult runHeadless(const std::filesystem::path& dir, const std::vector<std::string>& args,
                      const RunOptions& options = {});

// Copies data/<name> of the source tree into dir.
void copyData(const std::filesystem::path& dir, const std::vector<std::string>& names);

}  // namespace testsupport
