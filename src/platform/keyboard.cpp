// The keyboard buffer, as the BIOS kept it: 15 keys of (character, scan
// code); a key typed into a full buffer is lost. An extended key has
// character 0 and reaches the program as two bytes: 0 and the scan code.
#include <deque>

#include "platform/error.h"
#include "platform/host.h"
#include "platform/integer.h"
#include "platform/internal.h"
#include "platform/keyboard.h"
#include "platform/cp437.h"
#include "platform/screen.h"

namespace platform {
namespace {

struct Key {
  uint8_t character, scanCode;
};
std::deque<Key> buffer;

std::string hexBytes(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    if (!out.empty()) out += ' ';
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

std::string takeKey() {
  const Key key = buffer.front();
  buffer.pop_front();
  std::string bytes(1, static_cast<char>(key.character));
  if (key.character == 0) bytes += static_cast<char>(key.scanCode);
  if (tracing()) trace("key " + hexBytes(bytes));
  return bytes;
}

std::string nextKeyWaiting() {
  while (buffer.empty()) host().keyboardEmpty();
  return takeKey();
}

void printLine(std::string_view text) {
  if (internal::cursorColumnIndex() != 0) internal::lineEnd();
  printText(text, true);
}

}  // namespace

namespace internal {
void resetKeyboard() { buffer.clear(); }
}  // namespace internal

bool pushKey(uint8_t character, uint8_t scanCode) {
  if (static_cast<int>(buffer.size()) >= kKeyBufferSize) return false;
  buffer.push_back({character, scanCode});
  return true;
}

bool keyBufferEmpty() { return buffer.empty(); }

std::string readKey() {
  if (buffer.empty()) host().keyboardEmpty();
  if (buffer.empty()) return "";
  return takeKey();
}

std::string waitKey() { return nextKeyWaiting(); }

int16_t inputNumber(std::string_view prompt) {
  for (;;) {
    printText(std::string(prompt) + "? ", false);
    std::string entry;
    for (;;) {
      const std::string key = nextKeyWaiting();
      const auto c = static_cast<uint8_t>(key[0]);
      if (c == 0x0D) break;
      if (c == 0x08) {
        if (!entry.empty()) {
          entry.pop_back();
          internal::eraseBackward();
        }
      } else if (c == 0x1B) {
        for (; !entry.empty(); entry.pop_back()) internal::eraseBackward();
      } else if (c >= 0x20 && c != 0x7F && internal::textColumnsLeft() > 1) {
        entry += static_cast<char>(c);
        internal::echoCharacter(c);
      }
    }
    if (tracing()) trace("print \"" + cp437ToUtf8(entry) + "\"");
    internal::lineEnd();

    if (entry.find_first_not_of(' ') == std::string::npos) return 0;
    double value = 0;
    if (parseNumber(entry, value)) {
      const int64_t rounded = roundHalfEven(value);
      if (rounded >= -32768 && rounded <= 32767) return static_cast<int16_t>(rounded);
      printLine(kOverflow);
    }
    printLine(kRedoFromStart);
  }
}

}  // namespace platform
