// The command-line reader (see options.h).
#include "cli/options.h"

#include <charconv>
#include <cstdio>
#include <iostream>
#include <new>

namespace cli {

std::string_view version() { return TALUKO_VERSION; }

bool Arguments::next() {
  ++at_;
  if (at_ >= argc_) return false;
  if (!operandsOnly_ && std::string_view(argv_[at_]) == "--") {
    operandsOnly_ = true;
    return next();
  }
  return true;
}

std::string_view Arguments::name() const {
  const std::string_view arg = argv_[at_];
  if (operandsOnly_ || arg.size() < 2 || arg[0] != '-') return {};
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
  if (given.size() != arg.size()) return std::string(arg.substr(given.size() + 1));
  if (at_ + 1 >= argc_) throw UsageError(std::string(name) + " needs a value");
  return std::string(argv_[++at_]);
}

std::optional<std::string> Arguments::operand() const {
  if (!name().empty()) return std::nullopt;
  return std::string(argv_[at_]);
}

void Arguments::unknown() const { throw UsageError("unknown option '" + std::string(argv_[at_]) + "'"); }

std::optional<int> wholeNumber(std::string_view text, int base) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

int run(std::string_view program, const std::function<int()>& body) {
  try {
    return body();
  } catch (const UsageError& e) {
    const std::string hint = e.hint().empty() ? "try '" + std::string(program) + " --help'" : e.hint();
    std::cerr << program << ": " << e.what() << " (" << hint << ")\n";
    return 2;
  } catch (const std::bad_alloc&) {
    // What was being written has been abandoned on the way out: old files stay.
    std::fwrite(program.data(), 1, program.size(), stderr);
    std::fputs(": out of memory\n", stderr);
    return 1;
  }
}

int printVersion(std::string_view program) {
  std::cout << program << ' ' << version() << '\n';
  return 0;
}

}  // namespace cli
