// A fresh emulated PC for each test: a virtual clock, keys typed from a
// script, an optional trace, and the working directory of a temporary folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/host.h"

namespace testsupport {

class TestHost : public platform::Host {
 public:
  uint64_t now() override { return clock; }
  void sleepUntil(uint64_t deadline) override {
    if (deadline > clock) clock = deadline;
  }
  // Types the next key of `keys`; with none left the program ends with
  // status 3, as the headless runner does.
  void keyboardEmpty() override;

  uint64_t clock = 0;
  std::string keys;  // bytes typed one at a time; 0 is followed by a scan code
  size_t nextKey = 0;
};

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
