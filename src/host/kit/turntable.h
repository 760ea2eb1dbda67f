// The turntable: the host types the viewer's angles for the user, so the
// surface turns one sector a step, live, in the unchanged program.
//
// Every host (headless, window, web page) owns one Turntable and tells it
// three things: each key it hands to the program, each time the program
// reads an empty keyboard (and where it waits, keyWaitNow), and each
// display frame that passes while the program waits at a view. In return
// the turntable says which user keys it keeps, whether frames may be shown
// now, and which keys to type when a step is due. It knows no SDL, browser
// or clock, and nothing in it fails.
//
// What callers may rely on:
// - F9 starts the turntable at a view's key wait (elsewhere it does
//   nothing) and stops it again; F9 never reaches the program. While it
//   turns, Left and Right set the direction, Up and Down the speed (1 step a
//   frame to 1 step every 8 frames); every other user key is dropped, since
//   the turntable does the typing. Once stopped, the next key returns to the
//   prompt as usual.
// - A step types Space (which ends the view's key wait), the next angle's
//   digits and Enter: nextAngle of the last angle handed over at the prompt.
//   Keys typed ahead, before the program was seen waiting at the prompt,
//   give the longest end of their line that is one number ("xx10" gives 10).
// - While it turns, frames are shown only while the program waits at a
//   view: the prompt and the wait message between views never flash.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/display.h"

namespace host {

// Where the program waits when it reads an empty keyboard, as the machine
// tells it (platform::keyboardRead): its number input is the prompt; its
// wait for one key is a view's (the panels and pictures of the intro look
// at the keyboard in a loop of their own); none outside a wait.
enum class KeyWait { none, view, prompt, other };
KeyWait keyWaitOf(platform::KeyboardRead read);
// The same for the wait the program is in now.
KeyWait keyWaitNow();

// The angle typed after `last` in `direction` (+1 or -1): one sector of the
// view the program made of `last` (its angle in whole tens, rounded down)
// further on. Positive angles stay within 10..360 and negative ones within
// -360..-10, wrapping at the ends (0 sectors counts as 360), so 0 is never
// typed: from 1..9 forward gives 10, backward 350.
int nextAngle(int last, int direction);

// The keys of one step to `angle`: Space, its digits (and sign), Enter.
std::vector<platform::PcKey> stepKeys(int angle);

class Turntable {
 public:
  static constexpr int kSlowestFramesPerStep = 8;

  // A key the user typed, before the host hands it over: true when the
  // turntable keeps it (F9 always; while turning, every key).
  bool keepsUserKey(const platform::PcKey& key);

  // Every key handed to the program, the user's and (from frameShown) the
  // turntable's own: follows the prompt's entry to learn the typed angle.
  void keyHandedOver(const platform::PcKey& key);

  // The program read an empty keyboard, waiting at `wait`.
  void keyWait(KeyWait wait);

  // F9: starts at a view's key wait whose angle is known (returns true),
  // stops when turning (returns false); otherwise does nothing.
  bool toggle();
  // Starts as F9 would, then stops by itself at the view of the `steps`-th
  // step typed.
  bool startFor(int steps);

  // One display frame passed while the program waits at a view: when the
  // turntable turns and the step is due, the keys to type now (already
  // counted as handed over; the host pushes them). Empty otherwise.
  std::vector<platform::PcKey> frameShown();

  bool running() const { return running_; }
  // Whether the host may show a frame now.
  bool showsFrames() const { return !running_ || waitingAt_ == KeyWait::view; }
  int direction() const { return direction_; }
  int framesPerStep() const { return framesPerStep_; }
  int stepsTyped() const { return stepsTyped_; }
  // The last angle the program took at its prompt, if the turntable saw it.
  std::optional<int> lastAngle() const { return lastAngle_; }
  // The prompt's entry as typed so far, as the prompt edits it (empty
  // elsewhere, and once Enter took it).
  std::string entry() const;

 private:
  // Where the next key handed over goes, as far as the keys tell.
  enum class Entry { unknown, viewShown, typing };
  void edit(const platform::PcKey& key);
  void endOfEntry();
  void takeTypedAhead();

  bool running_ = false;
  int direction_ = 1;
  int framesPerStep_ = 1;
  int framesHeld_ = 0;
  int stepsLeft_ = -1;  // -1: until F9
  int stepsTyped_ = 0;
  KeyWait waitingAt_ = KeyWait::none;
  Entry entry_ = Entry::unknown;
  std::vector<uint8_t> line_;
  std::optional<int> lastAngle_;
};

}  // namespace host
