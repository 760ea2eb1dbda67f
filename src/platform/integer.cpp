// The integer rules (integer.h): 16-bit wrap, rounding half to even and the
// reading of one number from text. toInt16 raises "Overflow" outside the
// 16-bit range; parseNumber reports a text that is no number by its result.
#include "platform/integer.h"

#include "platform/error.h"
#include "platform/number_lexer.h"

namespace platform {

void raiseOverflow() { raiseError(kOverflow); }

// The grammar and its fast path are number_lexer's, shared with the file readers.
bool parseNumber(std::string_view text, double& value) { return internal::wholeNumber(text, value); }

}  // namespace platform
