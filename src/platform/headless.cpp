/*
 * Runs the program without a window or a person at the keyboard: a key script is parsed up front
 * into a list of keys and captures, and the program's own key waits then pull it forward. Each
 * wait first writes the captures due at that point, then pushes one key, so a capture shows the
 * screen as the next key finds it. Time is either a virtual clock that moves only when the program
 * sleeps, or the steady clock counted from construction. The recorder is told of sleeps and key
 * waits as they happen and is closed by finish, which comes last.
 */
#include "platform/headless.h"

#include <chrono>
#include <fstream>
#include <iostream>
#include <thread>

#include "platform/cp437.h"
#include "platform/error.h"
#include "platform/keyboard.h"
#include "platform/png.h"
#include "platform/screen.h"

namespace platform {
namespace {

// A character of 0x00 marks a key that types nothing, such as an arrow or F1; the scan code alone
// tells these apart.
struct NamedKey {
  std::string_view name;
  uint8_t character, scanCode;
};

// Names match exactly, case included. scanCodeFor also searches this table, for characters outside
// the rows below, such as the space.
constexpr NamedKey kNamedKeys[] = {
    {"Enter", 0x0D, 0x1C}, {"Esc", 0x1B, 0x01},   {"Backspace", 0x08, 0x0E}, {"Tab", 0x09, 0x0F},
    {"Space", 0x20, 0x39}, {"Up", 0x00, 0x48},    {"Down", 0x00, 0x50},      {"Left", 0x00, 0x4B},
    {"Right", 0x00, 0x4D}, {"F1", 0x00, 0x3B},    {"F2", 0x00, 0x3C},        {"F3", 0x00, 0x3D},
    {"F4", 0x00, 0x3E},    {"F5", 0x00, 0x3F},    {"F6", 0x00, 0x40},        {"F7", 0x00, 0x41},
    {"F8", 0x00, 0x42},    {"F9", 0x00, 0x43},    {"F10", 0x00, 0x44},
};

// Scan codes of the main keys of a US keyboard, by character.
constexpr std::string_view kScanRow1 = "1234567890-=";   // 02h..0Dh
constexpr std::string_view kScanRow2 = "qwertyuiop[]";   // 10h..1Bh
constexpr std::string_view kScanRow3 = "asdfghjkl;'`";   // 1Eh..29h
constexpr std::string_view kScanRow4 = "\\zxcvbnm,./";   // 2Bh..35h
// Each shifted row must line up with its plain row place by place, since both are looked up with
// the same first scan code: "A" and "a" both stand at 0 and give 1Eh.
constexpr std::string_view kShifted1 = "!@#$%^&*()_+";
constexpr std::string_view kShifted2 = "QWERTYUIOP{}";
constexpr std::string_view kShifted3 = "ASDFGHJKL:\"~";
constexpr std::string_view kShifted4 = "|ZXCVBNM<>?";

ScriptItem keyItem(uint8_t character, uint8_t scanCode) {
  ScriptItem item;
  item.character = character;
  item.scanCode = scanCode;
  return item;
}

uint64_t steadyNanos() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

}  // namespace

// The scan code is the row's first code plus the place in the row: "e" is at 2 in the second row,
// so 10h + 2 = 12h. A character found nowhere gives 0.
uint8_t scanCodeFor(uint8_t character) {
  const char c = static_cast<char>(character);
  const std::pair<std::string_view, int> rows[] = {{kScanRow1, 0x02}, {kScanRow2, 0x10}, {kScanRow3, 0x1E},
                                                   {kScanRow4, 0x2B}, {kShifted1, 0x02}, {kShifted2, 0x10},
                                                   {kShifted3, 0x1E}, {kShifted4, 0x2B}};
  for (const auto& [row, first] : rows) {
    const size_t at = row.find(c);
    if (at != std::string_view::npos) return static_cast<uint8_t>(first + at);
  }
  for (const NamedKey& key : kNamedKeys) {
    // Without the test for 0, character 0x00 would match the first key that types nothing and get
    // the code of Up.
    if (key.character != 0 && key.character == character) return key.scanCode;
  }
  return 0;
}

ParsedScript parseKeyScript(std::string_view script) {
  ParsedScript parsed;
  // Drops the items parsed so far, so that a script with an error never yields a partial list.
  auto fail = [&](std::string message) {
    parsed.items.clear();
    parsed.error = std::move(message);
    return parsed;
  };
  size_t i = 0;
  while (i < script.size()) {
    const char c = script[i];
    if (c == '\\') {
      if (i + 1 >= script.size()) return fail("the key script ends in a lone backslash");
      const char e = script[i + 1];
      i += 2;
      if (e == 'r' || e == 'n') {
        parsed.items.push_back(keyItem(0x0D, 0x1C));
      } else if (e == '\\' || e == '{') {
        parsed.items.push_back(keyItem(static_cast<uint8_t>(e), scanCodeFor(static_cast<uint8_t>(e))));
      } else {
        return fail(std::string("unknown escape \\") + e + " in the key script");
      }
    } else if (c == '\r' || c == '\n') {
      // A real line end is Enter; CR LF is one Enter.
      if (c == '\r' && i + 1 < script.size() && script[i + 1] == '\n') ++i;
      ++i;
      parsed.items.push_back(keyItem(0x0D, 0x1C));
    } else if (c == '{') {
      const size_t close = script.find('}', i);
      if (close == std::string_view::npos) return fail("unclosed { in the key script");
      const std::string_view inner = script.substr(i + 1, close - i - 1);
      i = close + 1;
      // Only the first space separates the word from the file name, so the name may contain spaces
      // itself.
      const size_t space = inner.find(' ');
      const std::string_view word = inner.substr(0, space);
      if (word == "shot" || word == "text") {
        const std::string_view file = space == std::string_view::npos ? "" : inner.substr(space + 1);
        if (file.empty()) return fail("{" + std::string(word) + "} needs a file name");
        ScriptItem item;
        item.kind = word == "shot" ? ScriptItem::Kind::shot : ScriptItem::Kind::text;
        item.file = std::string(file);
        parsed.items.push_back(item);
        continue;
      }
      bool found = false;
      for (const NamedKey& key : kNamedKeys) {
        if (key.name == inner) {
          parsed.items.push_back(keyItem(key.character, key.scanCode));
          found = true;
          break;
        }
      }
      if (!found) return fail("unknown key {" + std::string(inner) + "} in the key script");
    } else {
      const char32_t u = nextUtf8(script, i);
      const auto byte = unicodeToCp437(u);
      // U+FFFD is refused by itself, whatever unicodeToCp437 gives for it.
      if (!byte || u == 0xFFFD) return fail("a character of the key script has no code page 437 byte");
      parsed.items.push_back(keyItem(*byte, scanCodeFor(*byte)));
    }
  }
  return parsed;
}

HeadlessHost::HeadlessHost(std::vector<ScriptItem> script, bool realTime)
    : script_(std::move(script)), realTime_(realTime), startNanos_(steadyNanos()) {}

uint64_t HeadlessHost::now() {
  if (!realTime_) return clock_;
  return (steadyNanos() - startNanos_) / 1000;
}

void HeadlessHost::sleepUntil(uint64_t deadline) {
  recorder_.advanceTo(deadline);
  if (!realTime_) {
    // A deadline already past leaves the clock alone, so virtual time never runs backwards.
    if (deadline > clock_) clock_ = deadline;
    return;
  }
  // The deadline counts from startNanos_, as now() does, so the sleep ends at an absolute time and
  // does not add the time spent before the call.
  const auto target = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(startNanos_)) +
                      std::chrono::microseconds(deadline);
  std::this_thread::sleep_until(target);
}

void HeadlessHost::runOutputsUpToNextKey() {
  while (next_ < script_.size() && script_[next_].kind != ScriptItem::Kind::key) {
    // next_ moves on before the write, so a capture that fails is reported once and not tried
    // again.
    const ScriptItem& item = script_[next_++];
    const bool ok = item.kind == ScriptItem::Kind::shot ? writeSnapshot(item.file) : writeTextDump(item.file);
    if (!ok) std::cerr << "taluko-headless: cannot write " << item.file << '\n';
  }
}

void HeadlessHost::keyboardEmpty() {
  recorder_.keyWait(now());
  runOutputsUpToNextKey();
  // Checked after the captures, so those at the end of the script are written before the run ends
  // with status 3.
  if (next_ >= script_.size()) {
    std::cerr << "taluko-headless: the key script ran out while the program waits for a key\n";
    throw ProgramEnd{3};
  }
  const ScriptItem& item = script_[next_++];
  pushKey(item.character, item.scanCode);
}

// Writes the captures up to the next unused key; any behind that key are left out. The result is
// the recorder's alone: a failed capture is only reported on standard error.
bool HeadlessHost::finish() {
  runOutputsUpToNextKey();
  return recorder_.close(now());
}

bool writeSnapshot(const std::string& path) { return writeIndexedPng(path, snapshot()); }

bool writeTextDump(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  for (const std::string& line : textLines()) out << line << '\n';
  // Flushing first brings out errors of writes still in the buffer; a file that could not be
  // opened also gives false here.
  return static_cast<bool>(out.flush());
}

// Takes exactly HH:MM:SS and gives microseconds after midnight: "01:02:03" is 3723 seconds, so
// 3723000000. 24:00:00 and a second of 60 are refused.
std::optional<uint64_t> parseTimeOfDay(std::string_view text) {
  if (text.size() != 8 || text[2] != ':' || text[5] != ':') return std::nullopt;
  int parts[3];
  for (int p = 0; p < 3; ++p) {
    const char a = text[p * 3], b = text[p * 3 + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return std::nullopt;
    parts[p] = (a - '0') * 10 + (b - '0');
  }
  if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return std::nullopt;
  return (uint64_t(parts[0]) * 3600 + parts[1] * 60 + parts[2]) * 1'000'000ULL;
}

}  // namespace platform
