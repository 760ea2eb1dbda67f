// The command line of every program and tool: one way to read options.
//
// An option is `--name` alone or with a value, given as `--name VALUE` or
// `--name=VALUE`; a few have a one-letter short form (`-h`, `-o VALUE`).
// Arguments that do not start with '-' ("-" alone included) are operands,
// and so is everything after "--". A program walks the arguments with
// next() and asks of each in turn whether it is one of its options:
//
//   cli::Arguments args(argc, argv);
//   while (args.next()) {
//     if (args.flag("--help", "-h")) ...
//     else if (const auto scale = args.value("--scale")) ...
//     else if (const auto name = args.operand()) ...
//     else args.unknown();
//   }
//
// A value is never empty: `--name ''` and `--name=` are bad usage, as a
// missing value is. Numbers are plain decimals: digits, a '-' before them
// where negatives are meant, a '.' and digits where fractions are; no
// spaces, signs, exponents or hexadecimal.
//
// Bad usage is thrown as UsageError; run() prints it as one line,
// "PROGRAM: MESSAGE (HINT)", with one hint ("try 'PROGRAM --help'" unless
// the error names its own), and returns status 2. What the program wrote
// on standard output must reach it: run() flushes it at the end, and a
// write that failed (a full disk, /dev/full) gives status 1 and the reason.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace cli {

// The project's version, as every program's --version prints it.
std::string_view version();

// Bad usage. `hint` replaces "try 'PROGRAM --help'" when it is not empty.
class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& message, std::string hint = "")
      : std::runtime_error(message), hint_(std::move(hint)) {}
  const std::string& hint() const { return hint_; }

 private:
  std::string hint_;
};

class Arguments {
 public:
  Arguments(int argc, char** argv) : argc_(argc), argv_(argv) {}

  // Steps to the next argument; false after the last.
  bool next();
  // Whether the argument is the option `name` (or `shortName`) without a
  // value; with "=VALUE" it throws "NAME takes no value".
  bool flag(std::string_view name, std::string_view shortName = {});
  // The value when the argument is the option `name` (or `shortName`):
  // after '=' or the next argument. Throws "NAME needs a value" when none
  // follows or the value is empty.
  std::optional<std::string> value(std::string_view name, std::string_view shortName = {});
  // The argument when it is an operand.
  std::optional<std::string> operand() const;
  // Throws "unknown option 'ARG'" for the argument none of the above took.
  [[noreturn]] void unknown() const;

 private:
  // The argument's name part (before '='), when it is an option.
  std::string_view name() const;

  int argc_;
  char** argv_;
  int at_ = 0;
  bool operandsOnly_ = false;
};

// A whole number in `base` with nothing before or after it.
std::optional<int> wholeNumber(std::string_view text, int base = 10);
// A plain decimal, whole or with a fraction ("12", "-3", "12.5"), with
// nothing before or after it.
std::optional<double> decimalNumber(std::string_view text);

// Runs `body`; a UsageError from it is written to standard error as
// "PROGRAM: MESSAGE (HINT)" and gives status 2; memory that cannot be had
// (std::bad_alloc) as "PROGRAM: out of memory", status 1. Anything else
// passes through. Then standard output is flushed: when anything written to
// it failed, "PROGRAM: cannot write standard output: REASON" and status 1.
int run(std::string_view program, const std::function<int()>& body);

// Writes "PROGRAM VERSION" on standard output; returns 0.
int printVersion(std::string_view program);

}  // namespace cli
