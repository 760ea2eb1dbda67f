// The command-line reader (see options.h).
#include "cli/options.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>

namespace cli {

// Walks a command line one argument at a time, turns text into numbers and wraps a program's body
// so that its errors become an exit status. next() moves the shared position at_, and flag(),
// value() and operand() all judge the argument there through name(), so next() must have returned
// true before they are called. UsageError thrown on the way is caught in run(), which flushes
// standard output last.
std::string_view version() { return TALUKO_VERSION; }

bool Arguments::next() {
  // at_ starts at 0, the program's own name, so the first call lands on argument 1.
  ++at_;
  if (at_ >= argc_) return false;
  if (!operandsOnly_ && std::string_view(argv_[at_]) == "--") {
    // Only the first "--" is swallowed; a later one comes back as an operand.
    operandsOnly_ = true;
    return next();
  }
  return true;
}

std::string_view Arguments::name() const {
  const std::string_view arg = argv_[at_];
  if (operandsOnly_ || arg.size() < 2 || arg[0] != '-') return {};
  // A short option is compared whole, so "-o=5" does not match "-o".
  if (arg[1] != '-') return arg;
  return arg.substr(0, arg.find('='));
}

bool Arguments::flag(std::string_view name, std::string_view shortName) {
  const std::string_view given = this->name();
  if (given.empty() || (given != name && given != shortName)) return false;
  if (given.size() != std::string_view(argv_[at_]).size()) throw UsageError(std::string(name) + " takes no value");
  return true;
}

std::optional<std::string> Arguments::value(std::string_view name, std::string_view shortName) {
  const std::string_view given = this->name();
  if (given.empty() || (given != name && given != shortName)) return std::nullopt;
  const std::string_view arg = argv_[at_];
  const auto taken = [name](std::string_view value) {
    if (value.empty()) throw UsageError(std::string(name) + " needs a value");
    return std::string(value);
  };
  // For "--scale=2" the name is 7 characters long, so the value starts at index 8, past the '='.
  if (given.size() != arg.size()) return taken(arg.substr(given.size() + 1));
  if (at_ + 1 >= argc_) throw UsageError(std::string(name) + " needs a value");
  // Moving at_ here keeps next() from offering the value again as an argument. The value may
  // itself start with '-'.
  return taken(argv_[++at_]);
}

std::optional<std::string> Arguments::operand() const {
  if (!name().empty()) return std::nullopt;
  return std::string(argv_[at_]);
}

void Arguments::unknown() const { throw UsageError("unknown option '" + std::string(argv_[at_]) + "'"); }

std::optional<int> wholeNumber(std::string_view text, int base) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // from_chars stops quietly at the first character it cannot use, so "12x" is caught only by
  // comparing end; a number too big for int sets ec.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> decimalNumber(std::string_view text) {
  const size_t digits = text.substr(0, 1) == "-" ? 1 : 0;
  const size_t point = text.find('.');
  const auto allDigits = [](std::string_view part) {
    return !part.empty() && part.find_first_not_of("0123456789") == std::string_view::npos;
  };
  // In "-12.5" digits is 1 and point is 3, so "12" is checked. Without a point the huge count
  // takes the rest of the text.
  if (!allDigits(text.substr(digits, point - digits))) return std::nullopt;
  if (point != std::string_view::npos && !allDigits(text.substr(point + 1))) return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

namespace {

// Whether everything written to standard output got there; errno says why
// not.
bool standardOutputWritten() {
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  // Saved now because flushing std::cout may change errno.
  const int reason = errno;
  std::cout.flush();
  if (flushed && !std::ferror(stdout) && std::cout.good()) return true;
  // A write that failed before this flush can leave no reason behind, hence EIO.
  errno = reason != 0 ? reason : EIO;
  return false;
}

// What a program writes on standard output (a help text, a report, a
// surface) is held until the end when it is no terminal, so that a write
// that fails, fails at the flush that can tell why.
void holdStandardOutput() {
  // Static because stdout goes on using the buffer after this function returns.
  static char held[1 << 16];
  if (::isatty(STDOUT_FILENO) == 0) std::setvbuf(stdout, held, _IOFBF, sizeof held);
}

}  // namespace

int run(std::string_view program, const std::function<int()>& body) {
  holdStandardOutput();
  int status = 0;
  try {
    status = body();
  } catch (const UsageError& e) {
    const std::string hint = e.hint().empty() ? "try '" + std::string(program) + " --help'" : e.hint();
    std::cerr << program << ": " << e.what() << " (" << hint << ")\n";
    status = 2;
  } catch (const std::bad_alloc&) {
    // What was being written has been abandoned on the way out: old files stay.
    std::fwrite(program.data(), 1, program.size(), stderr);
    std::fputs(": out of memory\n", stderr);
    status = 1;
  }
  if (!standardOutputWritten()) {
    std::cerr << program << ": cannot write standard output: " << std::strerror(errno) << '\n';
    // A failure status from the body is kept.
    if (status == 0) status = 1;
  }
  return status;
}

int printVersion(std::string_view program) {
  std::cout << program << ' ' << version() << '\n';
  return 0;
}

}  // namespace cli
