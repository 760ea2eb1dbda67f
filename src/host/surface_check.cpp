#include "host/surface_check.h"

#include "platform/error.h"
#include "platform/files.h"

namespace host {
namespace {

constexpr char kEndOfText = '\x1A';

bool isControl(unsigned char c) {
  return (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != kEndOfText) || c == 0x7F;
}

// Whether the first `count` items of `text` read without an error.
bool holdsNumbers(std::string_view text, size_t count) {
  try {
    platform::readNumbers(text, count);
    return true;
  } catch (const platform::RuntimeError&) {
    return false;
  }
}

}  // namespace

std::string surfaceProblem(std::string_view bytes) {
  if (bytes.size() > kLargestSurfaceFile) return "larger than 1 MB";
  for (const char c : bytes) {
    if (isControl(static_cast<unsigned char>(c))) return "not text";
  }
  // The machine's text readers stop at the first Ctrl-Z.
  const std::string_view text = bytes.substr(0, bytes.find(kEndOfText));
  try {
    platform::readNumbers(text, kSurfaceNumbers);
    return {};
  } catch (const platform::RuntimeError& error) {
    if (std::string_view(error.what()) == platform::kOverflow) return "a number outside -32768..32767";
  }
  // How many items there are: the largest count that reads.
  size_t low = 0, high = kSurfaceNumbers;
  while (high - low > 1) {
    const size_t middle = (low + high) / 2;
    (holdsNumbers(text, middle) ? low : high) = middle;
  }
  return "too few numbers: " + std::to_string(low) + " of " + std::to_string(kSurfaceNumbers);
}

}  // namespace host
