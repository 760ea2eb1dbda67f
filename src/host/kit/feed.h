// The key feed: what an interactive host does with keys, the user's and the
// turntable's (turntable.h), and what it learns of the program's waits.
//
// The interactive host (interactive.h) owns one KeyFeed. Its
// keyboardEmpty takes the toolkit's input first, then:
//   if (feed.keysWaiting()) return;      // the program reads them
//   if (feed.atKeyWait(keyWaitNow())) { wait for the next frame; present it;
//                           feed.typeStep(); return; }   // turning
//   present what changed; wait for input;
// and every key the user types goes through feed.handOver. What callers
// may rely on:
// - handOver gives the key to the turntable first (F9 always, every key
//   while it turns) and pushes the others into the keyboard buffer.
// - atKeyWait takes where the program waits (keyWaitNow: the machine says)
//   once for each empty keyboard, and counts a key wait when the last one
//   ended (a key handed over or a step typed ends one).
// - typeStep pushes the step's keys only when the turntable turns at a view
//   and the step is due; the steps typed are counted.
// - errorShown stops the turntable (the next key is the user's); ended
//   keeps the exit status. waiting() says what the program waits for now.
// Nothing here fails; a full keyboard buffer drops keys as pushKey does.
#pragma once

#include <cstdint>

#include "host/kit/waiting.h"
#include "host/kit/turntable.h"
#include "platform/display.h"

namespace host {

class KeyFeed {
 public:
  // Keys are in the keyboard buffer: the program reads them now.
  bool keysWaiting() const { return !platform::keyBufferEmpty(); }

  // At an empty keyboard: tells the turntable where the program waits.
  // True when the turntable turns at this view: the host waits for its next
  // frame, presents it and calls typeStep (or returns at input first).
  bool atKeyWait(KeyWait wait);

  // After the frame shown at a turning view: the step's keys into the
  // buffer when the step is due. True when it typed them.
  bool typeStep();

  // A key the user typed: true when it went to the program, false when the
  // turntable kept it.
  bool handOver(const platform::PcKey& key);

  // A run-time error's screen waits for a key; the turntable stops.
  void errorShown();
  // The program ended with `status`.
  void ended(int status);

  Waiting waiting() const { return waiting_; }
  int status() const { return status_; }
  // Whether the program is in a key wait that no key has ended yet.
  bool inKeyWait() const { return inKeyWait_; }
  // Key waits begun so far (an error's screen counts as one).
  int keyWaits() const { return keyWaits_; }
  uint64_t stepsTyped() const { return steps_; }
  const Turntable& turntable() const { return turntable_; }
  bool turning() const { return turntable_.running(); }

 private:
  Turntable turntable_;
  Waiting waiting_ = Waiting::running;
  int status_ = 0;
  bool inKeyWait_ = false;
  int keyWaits_ = 0;
  uint64_t steps_ = 0;
};

}  // namespace host
