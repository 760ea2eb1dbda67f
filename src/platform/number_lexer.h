// The decimal number grammar of the emulated machine, for the platform's own
// readers (the file items of text_items.cpp, parseNumber of integer.cpp);
// included by src/platform/*.cpp and the platform's tests only.
//
//   number   = [sign] mantissa [exponent]
//   sign     = "+" | "-"
//   mantissa = digit {digit} ["." {digit}] | "." digit {digit}
//   exponent = ("E" | "e" | "D" | "d") [sign] digit {digit}
//
// The grammar is stated once, by lexDecimal. Beside it is one fast path,
// lexShortInteger: a sign and up to nine digits, which is what nearly every
// item of the demo's files is; it reads the same value as the grammar would
// wherever its caller takes it (the item or text ends after its digits).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform::internal {

// The fast path: an optional sign and then one to nine digits, from `text`
// up to `end`. The end of the digits, or nullptr when no digit follows the
// sign; then `negative` and `magnitude` are the number's. It stops after the
// ninth digit: a caller that finds a digit there takes the grammar.
inline const char* lexShortInteger(const char* text, const char* end, bool& negative, int32_t& magnitude) {
  negative = text < end && *text == '-';
  if (text < end && (*text == '-' || *text == '+')) ++text;
  const char* const digits = text;
  const char* const digitsEnd = end - text > 9 ? text + 9 : end;
  int32_t value = 0;
  while (text < digitsEnd && *text >= '0' && *text <= '9') value = value * 10 + (*text++ - '0');
  if (text == digits) return nullptr;
  magnitude = value;
  return text;
}

// A number as the grammar reads it: the texts of its parts, without the
// signs and the "." and the exponent's letter.
struct DecimalNumber {
  bool negative = false;
  std::string_view integerDigits;
  std::string_view fractionDigits;
  bool negativeExponent = false;
  std::string_view exponentDigits;  // empty: no exponent
  size_t length = 0;                // bytes of the text it took
};

// The longest number at the start of `text` (an exponent letter not followed
// by a digit is not part of it). False when the text does not start with one.
bool lexDecimal(std::string_view text, DecimalNumber& number);

// The value of the longest number at the start of `item`, 0 when there is
// none. A value too large for a double raises "Overflow"; one too small, 0.
// numericPrefix takes the fast path first; numericPrefixByGrammar is the
// grammar alone, the same value always.
double numericPrefix(std::string_view item);
double numericPrefixByGrammar(std::string_view item);

// `text` as one number with blanks (space, tab) around it, and nothing
// else; false otherwise (parseNumber). wholeNumberByGrammar is the grammar
// alone, the same result always.
bool wholeNumber(std::string_view text, double& value);
bool wholeNumberByGrammar(std::string_view text, double& value);

}  // namespace platform::internal
