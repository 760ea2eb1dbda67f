// The integer rules (integer.h): 16-bit wrap, rounding half to even and the
// reading of one number from text. toInt16 raises "Overflow" outside the
// 16-bit range; parseNumber reports a text that is no number by its result.
#include "platform/integer.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/error.h"

namespace platform {

int64_t roundHalfEven(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (v <= -9.2e18) return std::numeric_limits<int64_t>::min();
  const double lower = std::floor(v);
  const double fraction = v - lower;
  auto result = static_cast<int64_t>(lower);
  if (fraction > 0.5 || (fraction == 0.5 && (result & 1) != 0)) ++result;
  return result;
}

int16_t toInt16(double v) {
  const int64_t r = roundHalfEven(v);
  if (r < -32768 || r > 32767) raiseError(kOverflow);
  return static_cast<int16_t>(r);
}

}  // namespace platform

namespace platform {

bool parseNumber(std::string_view text, double& value) {
  size_t i = 0;
  const auto blank = [&](size_t k) { return k < text.size() && (text[k] == ' ' || text[k] == '\t'); };
  const auto digit = [&](size_t k) { return k < text.size() && text[k] >= '0' && text[k] <= '9'; };
  while (blank(i)) ++i;
  std::string normalized;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) normalized += text[i++];
  size_t digits = 0;
  while (digit(i)) normalized += text[i++], ++digits;
  if (i < text.size() && text[i] == '.') {
    normalized += text[i++];
    while (digit(i)) normalized += text[i++], ++digits;
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    size_t k = i + 1;
    std::string exponent = "e";
    if (k < text.size() && (text[k] == '+' || text[k] == '-')) exponent += text[k++];
    if (!digit(k)) return false;
    while (digit(k)) exponent += text[k++];
    normalized += exponent;
    i = k;
  }
  while (blank(i)) ++i;
  if (i != text.size()) return false;
  value = std::strtod(normalized.c_str(), nullptr);
  return true;
}

}  // namespace platform
