// The headless host (headless.h): the key script's parser, the virtual and
// the real clock, and the outputs the script asks for.
#include "host/headless.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <thread>

#include "fileio/whole_file.h"
#include "fileio/png_codec.h"
#include "host/snapshot.h"
#include "platform/cp437.h"
#include "platform/error.h"

namespace host {
namespace {

ScriptItem keyItem(uint8_t character, uint8_t scanCode) {
  ScriptItem item;
  item.character = character;
  item.scanCode = scanCode;
  return item;
}

ScriptItem enter() {
  const platform::PcKey key = *platform::namedKey("Enter");
  return keyItem(key.character, key.scanCode);
}

// One display frame on the clock: the display's refresh of 60 Hz.
constexpr uint64_t kFramePeriod = 16'667;

// Counts from the steady clock's own epoch, so sleepUntil can turn startNanos_ back into a time
// point of the same clock.
uint64_t steadyNanos() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

}  // namespace

// One pass with `i` as the cursor: each branch must move it past what it consumed, or the loop
// would not end. Success is told by an empty error, since an empty script gives no items and no
// error either.
ParsedScript parseKeyScript(std::string_view script) {
  ParsedScript parsed;
  auto fail = [&](std::string message) {
    // Drops the items parsed so far, so a malformed script never yields its first half.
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
        parsed.items.push_back(enter());
      } else if (e == '\\' || e == '{') {
        parsed.items.push_back(keyItem(static_cast<uint8_t>(e), platform::scanCodeFor(static_cast<uint8_t>(e))));
      } else {
        return fail(std::string("unknown escape \\") + e + " in the key script");
      }
    } else if (c == '\r' || c == '\n') {
      // A real line end is Enter; CR LF is one Enter.
      if (c == '\r' && i + 1 < script.size() && script[i + 1] == '\n') ++i;
      ++i;
      parsed.items.push_back(enter());
    } else if (c == '{') {
      // The first } closes the item and has no escape, so a file name cannot contain one.
      const size_t close = script.find('}', i);
      if (close == std::string_view::npos) return fail("unclosed { in the key script");
      const std::string_view inner = script.substr(i + 1, close - i - 1);
      i = close + 1;
      // Only the first space splits: {shot a b.png} gives the word "shot" and the file "a b.png".
      // Without a space, substr takes the whole of `inner` as the word.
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
      const std::optional<platform::PcKey> key = platform::namedKey(inner);
      if (!key) return fail("unknown key {" + std::string(inner) + "} in the key script");
      parsed.items.push_back(keyItem(key->character, key->scanCode));
    } else {
      // decodeUtf8 moves `i` past the character, so its start is kept for the error message.
      const size_t at = i;
      const std::optional<char32_t> u = platform::decodeUtf8(script, i);
      if (!u) return fail("the key script is not UTF-8 at byte " + std::to_string(at));
      const auto byte = platform::unicodeToCp437(*u);
      if (!byte) return fail("a character of the key script has no code page 437 byte");
      parsed.items.push_back(keyItem(*byte, platform::scanCodeFor(*byte)));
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
  // The recorder hears of the wait before the clock moves. In a turn it is left out, because
  // turn() gives each frame its length itself.
  if (turnSteps_ == 0) recorder_.advanceTo(deadline);
  if (!realTime_) {
    // A deadline already past leaves the virtual clock where it is, so time never runs backwards.
    if (deadline > clock_) clock_ = deadline;
    return;
  }
  // Deadlines count microseconds from construction, the same origin as now(), so the start is
  // added back to get an absolute time.
  const auto target = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(startNanos_)) +
                      std::chrono::microseconds(deadline);
  std::this_thread::sleep_until(target);
}

// Leaves next_ on a key or at the script's end, which keyboardEmpty relies on when it takes the
// next item as a key.
void HeadlessHost::runOutputsUpToNextKey() {
  while (next_ < script_.size() && script_[next_].kind != ScriptItem::Kind::key) {
    const ScriptItem& item = script_[next_++];
    std::string bytes = item.kind == ScriptItem::Kind::shot ? snapshotBytes() : textDump();
    // Dropping the earlier output keeps one entry per path, so commitOutputs does not open the
    // same path twice.
    auto same = std::find_if(made_.begin(), made_.end(), [&](const Made& m) { return m.path == item.file; });
    if (same != made_.end()) made_.erase(same);
    made_.push_back({item.file, std::move(bytes)});
  }
}

// True means keys were pushed and the program can read on; false lets keyboardEmpty go on to the
// script. Each typed step comes back here at the next view's key wait, where the view it produced
// is recorded.
bool HeadlessHost::turn() {
  const KeyWait wait = keyWaitShown();
  turntable_.keyWait(wait);
  if (wait != KeyWait::view) return false;
  if (!turnStarted_) {
    // A start that is refused leaves turnStarted_ false, so the next view tries again.
    turnStarted_ = turntable_.startFor(turnSteps_);
  } else if (turntable_.running()) {
    // A view the turntable typed: a frame of the turn.
    recorder_.addFrame(kFramePeriod * static_cast<uint64_t>(turntable_.framesPerStep()));
  }
  while (turntable_.running()) {
    clock_ += kFramePeriod;
    const std::vector<platform::PcKey> keys = turntable_.frameShown();
    if (keys.empty()) continue;
    for (const platform::PcKey& key : keys) platform::pushKey(key.character, key.scanCode);
    return true;
  }
  return false;
}

void HeadlessHost::keyboardEmpty() {
  if (turnSteps_ == 0) recorder_.keyWait(now());
  // Outputs run before the turn and before the next key, so they show the screen as it was before
  // that key acts.
  runOutputsUpToNextKey();
  if (turnSteps_ > 0 && turn()) return;
  if (next_ >= script_.size()) {
    std::cerr << "taluko-headless: the key script ran out while the program waits for a key\n";
    throw platform::ProgramEnd{3};
  }
  const ScriptItem& item = script_[next_++];
  platform::pushKey(item.character, item.scanCode);
  if (turnSteps_ > 0) turntable_.keyHandedOver({item.character, item.scanCode});
}

bool HeadlessHost::finish() {
  // Stops at a key the program never read, so outputs scripted behind it are not made.
  runOutputsUpToNextKey();
  const bool closed = turnSteps_ > 0 ? recorder_.closeAsWritten() : recorder_.close(now());
  if (!closed) std::cerr << "taluko-headless: " << recorder_.error() << '\n';
  return closed;
}

bool HeadlessHost::commitOutputs(const std::vector<fileio::OutputFile*>& others) {
  std::vector<fileio::OutputFile*> set = others;
  if (recorder_.file().isOpen()) set.push_back(&recorder_.file());
  // Sized once and never grown, because `set` holds pointers to its elements.
  std::vector<fileio::OutputFile> files(made_.size());
  for (size_t i = 0; i < made_.size(); ++i) {
    // A file that did not open still joins the set, so its failure holds back the other outputs
    // and its error gets reported.
    if (files[i].open(made_[i].path)) files[i].write(made_[i].bytes);
    set.push_back(&files[i]);
  }
  if (fileio::commitTogether(set)) return true;
  for (const fileio::OutputFile* output : set) {
    if (!output->ok()) std::cerr << "taluko-headless: " << output->error() << '\n';
  }
  return false;
}

std::string snapshotBytes() { return fileio::encodeIndexedPng(snapshot()); }

std::string textDump() {
  std::string text;
  for (const std::string& line : platform::textLines()) text += line + '\n';
  return text;
}

// Takes exactly eight characters, from 00:00:00 to 23:59:59; 24:00:00 or a second of 60 gives
// nullopt.
std::optional<uint64_t> parseTimeOfDay(std::string_view text) {
  if (text.size() != 8 || text[2] != ':' || text[5] != ':') return std::nullopt;
  int parts[3];
  for (int p = 0; p < 3; ++p) {
    // The pairs of digits start at 0, 3 and 6, stepping over the colons.
    const char a = text[p * 3], b = text[p * 3 + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return std::nullopt;
    parts[p] = (a - '0') * 10 + (b - '0');
  }
  if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return std::nullopt;
  // Widened to 64 bits first, as the result outgrows 32: "01:02:03" is 3,723 seconds, or
  // 3,723,000,000 microseconds, and late hours go far beyond.
  return (uint64_t(parts[0]) * 3600 + parts[1] * 60 + parts[2]) * 1'000'000ULL;
}

}  // namespace host
