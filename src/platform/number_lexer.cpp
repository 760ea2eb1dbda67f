// The decimal number grammar (number_lexer.h) and the two values read by it.
//
// numericPrefix is the value of a file's number item: the longest number at
// the item's start, 0 without one; a value beyond a double raises "Overflow",
// one too small for a double is 0. wholeNumber is parseNumber: the whole text
// one number, blanks around it allowed. Both try lexShortInteger first; the
// grammar alone (the ...ByGrammar functions) gives the same results, which
// tests/platform/number_lexer_test.cpp checks over random texts.
#include "platform/number_lexer.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/error.h"

namespace platform::internal {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The digits of `text` from `i`, and `i` moved past them.
std::string_view digitsAt(std::string_view text, size_t& i) {
  const size_t start = i;
  while (i < text.size() && isDigit(text[i])) ++i;
  return text.substr(start, i - start);
}

// A plain decimal ("123.45", "1.5e-7") as a double, correctly rounded.
// result_out_of_range when it is too large or too small for one. The web
// build's C++ library has no floating-point from_chars; its strtod rounds
// the same way and reads the same plain decimals.
std::errc decimalToDouble(const std::string& number, double& value) {
#if defined(__EMSCRIPTEN__)
  errno = 0;
  value = std::strtod(number.c_str(), nullptr);
  const bool outOfRange = errno == ERANGE && (value == 0.0 || std::isinf(value));
  return outOfRange ? std::errc::result_out_of_range : std::errc();
#else
  return std::from_chars(number.data(), number.data() + number.size(), value).ec;
#endif
}

double shortIntegerValue(bool negative, int32_t magnitude) {
  const auto value = static_cast<double>(magnitude);
  return negative ? -value : value;
}

}  // namespace

bool lexDecimal(std::string_view text, DecimalNumber& number) {
  size_t i = 0;
  DecimalNumber read;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) read.negative = text[i++] == '-';
  read.integerDigits = digitsAt(text, i);
  if (i < text.size() && text[i] == '.') {
    ++i;
    read.fractionDigits = digitsAt(text, i);
  }
  if (read.integerDigits.empty() && read.fractionDigits.empty()) return false;
  if (i < text.size() && std::string_view("EeDd").find(text[i]) != std::string_view::npos) {
    size_t j = i + 1;
    bool minus = false;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) minus = text[j++] == '-';
    if (j < text.size() && isDigit(text[j])) {
      read.negativeExponent = minus;
      read.exponentDigits = digitsAt(text, j);
      i = j;
    }
  }
  read.length = i;
  number = read;
  return true;
}

double numericPrefixByGrammar(std::string_view item) {
  DecimalNumber n;
  if (!lexDecimal(item, n)) return 0.0;
  std::string number = (n.integerDigits.empty() ? "0" : std::string(n.integerDigits)) + "." + std::string(n.fractionDigits);
  if (!n.exponentDigits.empty()) number += std::string(n.negativeExponent ? "e-" : "e") + std::string(n.exponentDigits);
  double value = 0.0;
  if (decimalToDouble(number, value) == std::errc::result_out_of_range) {
    // Too large or too small for a double: which one the decimal order says.
    int64_t exponent = 0;
    for (char d : n.exponentDigits) exponent = std::min<int64_t>(exponent * 10 + (d - '0'), 1'000'000);
    if (n.negativeExponent) exponent = -exponent;
    const size_t firstInteger = n.integerDigits.find_first_not_of('0');
    int64_t order = exponent;
    if (firstInteger != std::string_view::npos) {
      order += static_cast<int64_t>(n.integerDigits.size() - firstInteger);
    } else {
      order -= static_cast<int64_t>(n.fractionDigits.find_first_not_of('0'));
    }
    if (order > 0) raiseError(kOverflow);
    value = 0.0;
  }
  return n.negative ? -value : value;
}

double numericPrefix(std::string_view item) {
  bool negative = false;
  int32_t magnitude = 0;
  const char* const end = item.data() + item.size();
  if (!item.empty() && lexShortInteger(item.data(), end, negative, magnitude) == end) {
    return shortIntegerValue(negative, magnitude);
  }
  return numericPrefixByGrammar(item);
}

bool wholeNumberByGrammar(std::string_view text, double& value) {
  size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  DecimalNumber n;
  if (!lexDecimal(text.substr(i), n)) return false;
  i += n.length;
  while (i < text.size() && isBlank(text[i])) ++i;
  if (i != text.size()) return false;
  std::string normalized = std::string(n.negative ? "-" : "") + std::string(n.integerDigits) + "." + std::string(n.fractionDigits);
  if (!n.exponentDigits.empty()) normalized += std::string(n.negativeExponent ? "e-" : "e") + std::string(n.exponentDigits);
  value = std::strtod(normalized.c_str(), nullptr);
  return true;
}

bool wholeNumber(std::string_view text, double& value) {
  const char* at = text.data();
  const char* const end = at + text.size();
  while (at < end && isBlank(*at)) ++at;
  bool negative = false;
  int32_t magnitude = 0;
  const char* after = lexShortInteger(at, end, negative, magnitude);
  if (after != nullptr) {
    while (after < end && isBlank(*after)) ++after;
    if (after == end) {
      value = shortIntegerValue(negative, magnitude);
      return true;
    }
  }
  return wholeNumberByGrammar(text, value);
}

}  // namespace platform::internal
