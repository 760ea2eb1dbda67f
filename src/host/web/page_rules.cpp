// The web page's rules (page_rules.h).
#include "host/web/page_rules.h"

#include <algorithm>

namespace host {

// Drops one leading minus, then refuses non-digits, excess length and zero in that order; a
// refusal carries angle 0, so "-0" is refused as "0" is.
LinkAngle linkAngle(std::string_view text) {
  constexpr size_t kMostDigits = 4;
  std::string_view digits = text;
  const bool negative = !digits.empty() && digits.front() == '-';
  if (negative) digits.remove_prefix(1);
  const bool whole = !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) {
    return c >= '0' && c <= '9';
  });
  if (!whole) return {0, "is no whole number of degrees"};
  // Leading zeros count too, so "00045" is refused; the limit keeps the sum below within 9999.
  if (digits.size() > kMostDigits) return {0, "has more than 4 digits"};
  int angle = 0;
  for (const char c : digits) angle = angle * 10 + (c - '0');
  if (angle == 0) return {0, "is 0, which ends the demo"};
  return {negative ? -angle : angle, ""};
}

}  // namespace host
