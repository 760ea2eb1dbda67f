// The key feed (feed.h): the user's keys past the turntable, the
// turntable's steps, and the program's waits as they pass.
#include "host/kit/feed.h"

#include <vector>

namespace host {

// Pushes the user's and the turntable's keys into one keyboard buffer and tracks the program's
// wait beside them; inKeyWait_ makes repeated calls at one wait count once, until a pushed key
// clears it.
bool KeyFeed::atKeyWait(KeyWait wait) {
  if (!inKeyWait_) {
    inKeyWait_ = true;
    ++keyWaits_;
  }
  turntable_.keyWait(wait);
  waiting_ = waitingAt(wait);
  return turntable_.running() && wait == KeyWait::view;
}

bool KeyFeed::typeStep() {
  const std::vector<platform::PcKey> keys = turntable_.frameShown();
  for (const platform::PcKey& key : keys) platform::pushKey(key.character, key.scanCode);
  if (keys.empty()) return false;
  inKeyWait_ = false;
  waiting_ = Waiting::running;
  ++steps_;
  return true;
}

bool KeyFeed::handOver(const platform::PcKey& key) {
  if (turntable_.keepsUserKey(key)) return false;
  platform::pushKey(key.character, key.scanCode);
  turntable_.keyHandedOver(key);
  inKeyWait_ = false;
  // A key pushed at an error's screen or after the end must not make the program look running.
  if (waiting_ != Waiting::errorKey && waiting_ != Waiting::ended) waiting_ = Waiting::running;
  return true;
}

void KeyFeed::errorShown() {
  // toggle would start a turntable that stands still, hence the test.
  if (turntable_.running()) turntable_.toggle();
  ++keyWaits_;
  waiting_ = Waiting::errorKey;
}

void KeyFeed::ended(int status) {
  status_ = status;
  waiting_ = Waiting::ended;
}

}  // namespace host
