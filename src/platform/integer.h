// The integer rules of the emulated machine, in one place.
//
// Program integers are signed 16-bit. Sums and products that leave the range
// wrap (two's complement), exactly as the 16-bit machine did; a real becomes an
// integer by rounding to the nearest, halves to even, unless the caller means
// "rounded down" and says so with std::floor.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// The low 16 bits of v as a signed 16-bit integer.
constexpr int16_t wrap16(int64_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF)); }
constexpr int16_t add16(int16_t a, int16_t b) { return wrap16(int64_t{a} + b); }
constexpr int16_t sub16(int16_t a, int16_t b) { return wrap16(int64_t{a} - b); }
constexpr int16_t mul16(int16_t a, int16_t b) { return wrap16(int64_t{a} * b); }

// Nearest integer, halves to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
// Independent of the floating-point rounding mode; NaN gives 0. Values
// beyond the int64 range saturate; callers that need 16 bits use toInt16.
// Inline: a view rounds some 7,000 times.
inline int64_t roundHalfEven(double v) {
  if (!(v > -9.2e18 && v < 9.2e18)) [[unlikely]] {
    if (v != v) return 0;
    return v > 0 ? INT64_MAX : INT64_MIN;
  }
  // Truncation ignores the rounding mode, and what it cuts off is exact.
  const auto whole = static_cast<int64_t>(v);
  const double rest = v - static_cast<double>(whole);
  // Which way is a test of the bits, not a branch: the fractions met (a
  // fill's seed, a projected corner) follow no pattern a predictor learns.
  const bool odd = (whole & 1) != 0;
  const bool up = (rest > 0.5) | ((rest == 0.5) & odd);
  const bool down = (rest < -0.5) | ((rest == -0.5) & odd);
  return whole + up - down;
}

[[noreturn]] void raiseOverflow();

// roundHalfEven(v) as a 16-bit integer; outside -32768..32767 it raises the
// run-time error "Overflow".
inline int16_t toInt16(double v) {
  const int64_t r = roundHalfEven(v);
  if (r < -32768 || r > 32767) raiseOverflow();
  return static_cast<int16_t>(r);
}

// Reads `text` as one decimal number: blanks around it, an optional sign,
// digits with an optional fraction, an optional exponent (E or D). False when
// the text is anything else (an empty text is no number either).
bool parseNumber(std::string_view text, double& value);

}  // namespace platform
