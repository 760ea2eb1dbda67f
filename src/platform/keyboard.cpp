// The keyboard buffer, as the BIOS kept it: 15 keys of (character, scan
// code); a key typed into a full buffer is lost. An extended key has
// character 0 and reaches the program as two bytes: 0 and the scan code.
//
// Also the one table of the PC's scan codes (US layout), by key name and by
// typed character; every host maps its keys through it (display.h).
#include <deque>
#include <utility>

#include "platform/error.h"
#include "platform/host.h"
#include "platform/integer.h"
#include "platform/internal.h"
#include "platform/keyboard.h"
#include "platform/cp437.h"
#include "platform/display.h"
#include "platform/screen.h"

namespace platform {
namespace {

// ---- Scan codes ----------------------------------------------------------------

struct NamedKey {
  std::string_view name;
  PcKey key;
};

// The keys with names, as the BIOS reports them: the character (0 for an
// extended key) and the scan code. F1..F10 are 3Bh..44h plain, 54h..5Dh with
// Shift, 5Eh..67h with Ctrl and 68h..71h with Alt.
constexpr NamedKey kNamedKeys[] = {
    {"Enter", {0x0D, 0x1C}},     {"Ctrl+Enter", {0x0A, 0x1C}}, {"Esc", {0x1B, 0x01}},
    {"Backspace", {0x08, 0x0E}}, {"Ctrl+Backspace", {0x7F, 0x0E}},
    {"Tab", {0x09, 0x0F}},       {"Shift+Tab", {0x00, 0x0F}},  {"Space", {0x20, 0x39}},
    {"Up", {0x00, 0x48}},        {"Down", {0x00, 0x50}},       {"Left", {0x00, 0x4B}},
    {"Right", {0x00, 0x4D}},     {"Home", {0x00, 0x47}},       {"End", {0x00, 0x4F}},
    {"PgUp", {0x00, 0x49}},      {"PgDn", {0x00, 0x51}},       {"Ins", {0x00, 0x52}},
    {"Del", {0x00, 0x53}},
    {"F1", {0x00, 0x3B}},        {"F2", {0x00, 0x3C}},         {"F3", {0x00, 0x3D}},
    {"F4", {0x00, 0x3E}},        {"F5", {0x00, 0x3F}},         {"F6", {0x00, 0x40}},
    {"F7", {0x00, 0x41}},        {"F8", {0x00, 0x42}},         {"F9", {0x00, 0x43}},
    {"F10", {0x00, 0x44}},
    {"Shift+F1", {0x00, 0x54}},  {"Shift+F2", {0x00, 0x55}},   {"Shift+F3", {0x00, 0x56}},
    {"Shift+F4", {0x00, 0x57}},  {"Shift+F5", {0x00, 0x58}},   {"Shift+F6", {0x00, 0x59}},
    {"Shift+F7", {0x00, 0x5A}},  {"Shift+F8", {0x00, 0x5B}},   {"Shift+F9", {0x00, 0x5C}},
    {"Shift+F10", {0x00, 0x5D}},
    {"Ctrl+F1", {0x00, 0x5E}},   {"Ctrl+F2", {0x00, 0x5F}},    {"Ctrl+F3", {0x00, 0x60}},
    {"Ctrl+F4", {0x00, 0x61}},   {"Ctrl+F5", {0x00, 0x62}},    {"Ctrl+F6", {0x00, 0x63}},
    {"Ctrl+F7", {0x00, 0x64}},   {"Ctrl+F8", {0x00, 0x65}},    {"Ctrl+F9", {0x00, 0x66}},
    {"Ctrl+F10", {0x00, 0x67}},
    {"Alt+F1", {0x00, 0x68}},    {"Alt+F2", {0x00, 0x69}},     {"Alt+F3", {0x00, 0x6A}},
    {"Alt+F4", {0x00, 0x6B}},    {"Alt+F5", {0x00, 0x6C}},     {"Alt+F6", {0x00, 0x6D}},
    {"Alt+F7", {0x00, 0x6E}},    {"Alt+F8", {0x00, 0x6F}},     {"Alt+F9", {0x00, 0x70}},
    {"Alt+F10", {0x00, 0x71}},
};

// The main keys of a US keyboard by character, each row from its first scan
// code; the shifted rows share the codes of the plain ones.
constexpr std::pair<std::string_view, uint8_t> kCharacterRows[] = {
    {"1234567890-=", 0x02}, {"qwertyuiop[]", 0x10}, {"asdfghjkl;'`", 0x1E}, {"\\zxcvbnm,./", 0x2B},
    {"!@#$%^&*()_+", 0x02}, {"QWERTYUIOP{}", 0x10}, {"ASDFGHJKL:\"~", 0x1E}, {"|ZXCVBNM<>?", 0x2B},
};

// ---- The buffer ----------------------------------------------------------------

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

KeyboardRead reading = KeyboardRead::none;

// Asks the host for input while the program reads the keyboard for `read`.
void askHost(KeyboardRead read) {
  reading = read;
  struct Done {
    ~Done() { reading = KeyboardRead::none; }
  } done;
  host().keyboardEmpty();
}

std::string nextKeyWaiting(KeyboardRead read) {
  while (buffer.empty()) askHost(read);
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

std::optional<PcKey> namedKey(std::string_view name) {
  for (const NamedKey& named : kNamedKeys) {
    if (named.name == name) return named.key;
  }
  return std::nullopt;
}

uint8_t scanCodeFor(uint8_t character) {
  const char c = static_cast<char>(character);
  for (const auto& [row, first] : kCharacterRows) {
    const size_t at = row.find(c);
    if (at != std::string_view::npos) return static_cast<uint8_t>(first + at);
  }
  // Enter, Esc, Backspace, Tab and Space typed as their characters; the
  // characters a modifier makes (Ctrl+Enter) are never typed as text.
  for (const NamedKey& named : kNamedKeys) {
    if (named.key.character != 0 && named.key.character == character &&
        named.name.find('+') == std::string_view::npos) {
      return named.key.scanCode;
    }
  }
  return 0;
}

bool keyBufferEmpty() { return buffer.empty(); }

KeyboardRead keyboardRead() { return reading; }

std::string readKey() {
  if (buffer.empty()) askHost(KeyboardRead::look);
  if (buffer.empty()) return "";
  return takeKey();
}

std::string waitKey() { return nextKeyWaiting(KeyboardRead::key); }

int16_t inputNumber(std::string_view prompt) {
  for (;;) {
    printText(std::string(prompt) + "? ", false);
    std::string entry;
    for (;;) {
      const std::string key = nextKeyWaiting(KeyboardRead::number);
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
