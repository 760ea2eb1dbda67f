// The turntable (turntable.h): the key stream, the angle's wrap, the
// direction and speed, and the prompt's entry followed key by key.
#include "host/kit/turntable.h"

#include <cmath>
#include <string>
#include <string_view>

namespace host {
namespace {

constexpr int kSectorsShown = 36;  // 10..360 in tens
constexpr uint8_t kEnter = 0x0D, kBackspace = 0x08, kEsc = 0x1B, kSpace = 0x20;

bool is(const platform::PcKey& key, const char* name) { return platform::namedKey(name) == key; }

// A sector count within 1..36.
int wrapSectors(int sectors) { return ((sectors - 1) % kSectorsShown + kSectorsShown) % kSectorsShown + 1; }

}  // namespace

KeyWait keyWaitOf(platform::KeyboardRead read) {
  switch (read) {
    case platform::KeyboardRead::key:
      return KeyWait::view;
    case platform::KeyboardRead::number:
      return KeyWait::prompt;
    case platform::KeyboardRead::look:
      return KeyWait::other;
    case platform::KeyboardRead::none:
      break;
  }
  return KeyWait::none;
}

KeyWait keyWaitNow() { return keyWaitOf(platform::keyboardRead()); }

int nextAngle(int last, int direction) {
  const int sectors = static_cast<int>(std::floor(last / 10.0)) + (direction < 0 ? -1 : 1);
  if (last > 0) return 10 * wrapSectors(sectors);
  return -10 * wrapSectors(-sectors);
}

std::vector<platform::PcKey> stepKeys(int angle) {
  std::vector<platform::PcKey> keys{{kSpace, platform::scanCodeFor(kSpace)}};
  for (const char c : std::to_string(angle)) {
    const auto byte = static_cast<uint8_t>(c);
    keys.push_back({byte, platform::scanCodeFor(byte)});
  }
  keys.push_back(*platform::namedKey("Enter"));
  return keys;
}

bool Turntable::keepsUserKey(const platform::PcKey& key) {
  if (is(key, "F9")) {
    toggle();
    return true;
  }
  if (!running_) return false;
  if (is(key, "Left")) {
    direction_ = -1;
  } else if (is(key, "Right")) {
    direction_ = 1;
  } else if (is(key, "Up")) {
    if (framesPerStep_ > 1) --framesPerStep_;
  } else if (is(key, "Down")) {
    if (framesPerStep_ < kSlowestFramesPerStep) ++framesPerStep_;
  }
  return true;
}

void Turntable::keyHandedOver(const platform::PcKey& key) {
  // The program was waiting with an empty keyboard: this key ends that wait.
  waitingAt_ = KeyWait::none;
  switch (entry_) {
    case Entry::unknown:
      // Typed ahead, before the program was seen at the prompt: the entry
      // is told from the keys alone at Enter.
      if (key.character == kEnter) {
        takeTypedAhead();
      } else {
        edit(key);
      }
      return;
    case Entry::viewShown:
      // The view's key wait takes this key; the prompt reads the next ones.
      entry_ = Entry::typing;
      line_.clear();
      return;
    case Entry::typing:
      if (key.character == kEnter) {
        endOfEntry();
      } else {
        edit(key);
      }
      return;
  }
}

void Turntable::edit(const platform::PcKey& key) {
  // As the prompt edits its line: extended keys and control characters
  // other than these do nothing.
  if (key.character == kBackspace) {
    if (!line_.empty()) line_.pop_back();
  } else if (key.character == kEsc) {
    line_.clear();
  } else if (key.character >= 0x20 && key.character != 0x7F) {
    line_.push_back(key.character);
  }
}

void Turntable::takeTypedAhead() {
  // The keys before may have ended the intro's key waits or a view's: the
  // entry is the longest end of the line that is one number.
  size_t start = line_.size();
  for (size_t from = line_.size(); from-- > 0;) {
    const std::string_view tail(reinterpret_cast<const char*>(line_.data()) + from, line_.size() - from);
    if (platform::isOneNumber(tail)) start = from;
  }
  line_.erase(line_.begin(), line_.begin() + static_cast<std::ptrdiff_t>(start));
  if (line_.empty()) return;
  endOfEntry();
}

void Turntable::endOfEntry() {
  const std::string_view text(reinterpret_cast<const char*>(line_.data()), line_.size());
  line_.clear();
  // Not one number, or beyond 16 bits: the prompt asks again.
  const std::optional<int16_t> value = platform::promptEntryValue(text);
  if (!value) return;
  if (*value == 0) {
    entry_ = Entry::unknown;  // the program ends
    return;
  }
  lastAngle_ = *value;
  entry_ = Entry::viewShown;
}

std::string Turntable::entry() const {
  if (entry_ != Entry::typing) return {};
  return std::string(line_.begin(), line_.end());
}

void Turntable::keyWait(KeyWait wait) {
  waitingAt_ = wait;
  if (wait == KeyWait::view) {
    entry_ = Entry::viewShown;
  } else if (wait == KeyWait::prompt) {
    if (entry_ != Entry::typing) line_.clear();
    entry_ = Entry::typing;
  } else {
    entry_ = Entry::unknown;
  }
}

bool Turntable::toggle() {
  if (running_) {
    running_ = false;
    return false;
  }
  if (waitingAt_ != KeyWait::view || !lastAngle_) return false;
  running_ = true;
  framesHeld_ = 0;
  stepsLeft_ = -1;
  return true;
}

bool Turntable::startFor(int steps) {
  if (running_ || !toggle()) return false;
  stepsLeft_ = steps;
  return true;
}

std::vector<platform::PcKey> Turntable::frameShown() {
  if (!running_ || waitingAt_ != KeyWait::view) return {};
  if (stepsLeft_ == 0) {
    running_ = false;
    return {};
  }
  if (++framesHeld_ < framesPerStep_) return {};
  framesHeld_ = 0;
  if (stepsLeft_ > 0) --stepsLeft_;
  ++stepsTyped_;
  const std::vector<platform::PcKey> keys = stepKeys(nextAngle(*lastAngle_, direction_));
  for (const platform::PcKey& key : keys) keyHandedOver(key);
  return keys;
}

}  // namespace host
