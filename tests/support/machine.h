// A fresh emulated PC for each test: a virtual clock, keys typed from a
// script, an optional trace, and the working directory of a temporary folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/host.h"
#include "support/test_host.h"

namespace testsupport {

// Resets the machine and attaches a TestHost; tracing into `trace`.
// The destructor detaches the trace and restores the working directory.
class Machine {
 public:
  Machine();
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  TestHost host;
  std::ostringstream trace;

  // Makes a temporary folder the working directory (removed afterwards).
  const std::filesystem::path& useTempDir();
  // Writes a file in the working directory.
  void writeFile(const std::string& name, std::string_view bytes);
  std::string readFile(const std::string& name);

  // Runs `program` through platform::runProgram; returns the exit status.
  template <typename F>
  int run(F program) {
    return platform::runProgram(program);
  }

 private:
  std::filesystem::path previousDir_;
  std::filesystem::path tempDir_;
};

// The message of the run-time error `f` raises, or "" when it raises none.
template <typename F>
std::string errorOf(F f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

}  // namespace testsupport
