// Run-time errors and the end of the program.
//
// No module installs a handler: a failing operation raises RuntimeError with
// one of the machine's message texts, and the machine (runProgram, host.h)
// reports it on the screen as that text and on standard error as
// "PROGRAM: text", followed by ": detail" when the error carries one (which
// file was not found, and in which folder), and ends with status 1.
// endProgram ends the program normally (files closed, status 0) by unwinding
// to runProgram, so nothing below it runs and nothing written is lost.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace platform {

// The message texts, byte for byte.
inline constexpr const char* kSubscriptOutOfRange = "Subscript out of range";
inline constexpr const char* kOutOfMemory = "Out of memory";
inline constexpr const char* kIllegalFunctionCall = "Illegal function call";
inline constexpr const char* kOverflow = "Overflow";
inline constexpr const char* kFileNotFound = "File not found";
inline constexpr const char* kInputPastEnd = "Input past end of file";
inline constexpr const char* kBadFileMode = "Bad file mode";
inline constexpr const char* kBadFileName = "Bad file name";
inline constexpr const char* kBadFileNumber = "Bad file number";
inline constexpr const char* kFileAlreadyOpen = "File already open";
inline constexpr const char* kDiskFull = "Disk full";
inline constexpr const char* kRedoFromStart = "Redo from start";

class RuntimeError : public std::runtime_error {
 public:
  explicit RuntimeError(const std::string& message, std::string detail = {})
      : std::runtime_error(message), detail_(std::move(detail)) {}
  // For the user only, never for the screen: "QEL.PAL (in /home/me/demo)".
  const std::string& detail() const { return detail_; }

 private:
  std::string detail_;
};

// Thrown by endProgram and by a host that ends the run (window closed, key
// script exhausted). Carries the exit status.
struct ProgramEnd {
  int status;
};

[[noreturn]] void raiseError(const std::string& message, const std::string& detail = {});

// Closes every open file and ends the program with exit status 0.
[[noreturn]] void endProgram();

}  // namespace platform
