// The emulated PC for one fuzz input: a virtual clock, keys typed from the
// input, and a private temporary folder as the working directory.
//
// Every target holds a Fresh for the length of an input and runs the real code
// inside run(): the program's own ends (a run-time error, the end of the
// program, the keys running out) are normal outcomes; anything else, an
// unexpected exception or a sanitizer report, is a fault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/host.h"
#include "support/test_host.h"

namespace fuzz {

using FuzzHost = testsupport::TestHost;

// Puts the machine in its power-on state with the fuzz host attached and no
// keys, and makes the emptied temporary folder the working directory (made
// on first use) until it goes away: libFuzzer's own paths stay relative to
// where it was started.
class Fresh {
 public:
  Fresh();
  ~Fresh();
  Fresh(const Fresh&) = delete;
  Fresh& operator=(const Fresh&) = delete;

  FuzzHost& host;

 private:
  std::filesystem::path previousDir_;
};

// Writes a file in the working directory.
void writeFile(const std::string& name, std::string_view bytes);

// Runs `program`; returns true when it returned normally, false when it
// ended the program (ProgramEnd) or raised one of the `expected` run-time
// errors. Any other run-time error is a fault: it is printed and the target
// aborts, so that libFuzzer keeps the input.
using Expected = std::initializer_list<std::string_view>;
bool run(const std::function<void()>& program, Expected expected);

}  // namespace fuzz
