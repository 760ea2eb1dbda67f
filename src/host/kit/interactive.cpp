// The interactive host (interactive.h): the protocol of the waits, the
// frames, the turntable, notices and snapshots, over the toolkit seam.
#include "host/kit/interactive.h"

#include <algorithm>
#include <cstring>

#include "host/kit/run.h"
#include "host/kit/turntable.h"
#include "platform/error.h"

namespace host {
namespace {

bool sameColours(const std::array<platform::Rgb, 16>& a, const std::array<platform::Rgb, 16>& b) {
  return std::memcmp(a.data(), b.data(), sizeof(platform::Rgb) * a.size()) == 0;
}

// The screen's text lines, blank ones left out, each ended by '\n'.
std::string screenText() {
  std::string text;
  for (const std::string& line : platform::textLines()) {
    if (!line.empty()) text += line + '\n';
  }
  return text;
}

platform::PcKey typed(char c) {
  const auto byte = static_cast<uint8_t>(c);
  return {byte, platform::scanCodeFor(byte)};
}

}  // namespace

// ---- The run ------------------------------------------------------------------

int InteractiveHost::run(const std::function<void()>& program, const std::function<void()>& started) {
  feed_ = KeyFeed{};
  frames_ = FrameClock{frames_.period()};
  changes_ = ChangeWatch{};
  keyTyped_ = clicked_ = runAgain_ = errorHeld_ = false;
  state_ = HostState{};
  showState();
  const int status = runInteractive(*this, program, {started, [this](const std::string& said) { showError(said); }});
  feed_.ended(status);
  state_.ended = true;
  state_.exitStatus = status;
  state_.waiting = Waiting::ended;
  dirty_ = true;
  present();
  showState();
  return status;
}

void InteractiveHost::showError(const std::string& said) {
  state_.errorReport = said;
  feed_.errorShown();
  holdScreen(false);
  errorHeld_ = true;
  state_.errorReport.clear();
  showState();
}

void InteractiveHost::holdFinalScreen() {
  if (errorHeld_ || endAsked_) return;
  holdScreen(true);
}

void InteractiveHost::awaitRunAgain() {
  runAgain_ = false;
  // The output may change meanwhile (a window or a page resized, drawn
  // again): the last screen is presented anew there.
  while (!runAgain_) {
    takeInput(kForever);
    if (whole_) present();
  }
}

void InteractiveHost::presentNow() {
  dirty_ = true;
  whole_ = true;
  present();
}

// Shows the screen until a key (or, with `clicks`, a click) or the end
// asked for; presents only what changed.
void InteractiveHost::holdScreen(bool clicks) {
  dirty_ = true;
  keyTyped_ = false;
  clicked_ = false;
  while (!keyTyped_ && !(clicks && clicked_) && !endAsked_) {
    present();
    waitForUser();
    takeInput(noticeEnds_);
  }
  state_.waitingForUser = false;
  showState();
}

// ---- The machine's calls ------------------------------------------------------

void InteractiveHost::sleepUntil(uint64_t deadline) {
  state_.waitingForUser = false;
  showState();
  for (;;) {
    takeInput();
    endIfAsked();
    uint64_t t = now();
    if (t >= deadline) return;
    if (frames_.due(t)) present();
    t = now();
    if (t >= deadline) return;
    uint64_t wake = std::min(deadline, noticeEnds_);
    if (frameWanted()) wake = std::min(wake, frames_.nextAt());
    if (wake > t) takeInput(wake);
  }
}

void InteractiveHost::keyboardEmpty() {
  takeInput();
  endIfAsked();
  if (feed_.keysWaiting()) return;
  const bool begins = !feed_.inKeyWait();
  if (begins) state_.keyWaitStartedAt = now();
  if (feed_.atKeyWait(keyWaitNow())) {
    turnOneFrame();
    return;
  }
  if (typeViewKeys()) return;
  // A key wait shows its frame at once; a program that draws between its
  // key polls is shown at the refresh.
  if (begins || frames_.due(now())) present();
  waitForUser();
  takeInput(frameWanted() ? std::min(frames_.nextAt(), noticeEnds_) : noticeEnds_);
  endIfAsked();
}

void InteractiveHost::poll() {
  takeInput();
  endIfAsked();
  if (frames_.due(now())) present();
}

// The host waits for the user: what the program waits for, and the text the
// screen shows there.
void InteractiveHost::waitForUser() {
  state_.waitingForUser = true;
  state_.waiting = feed_.waiting();
  state_.keyWaits = feed_.keyWaits();
  state_.screenText = screenText();
  showState();
}

// At a view's key wait while the turntable turns: shows the view at the
// next frame, then types the next step when it is due. Input first (F9
// among it) returns at once; the program asks again.
void InteractiveHost::turnOneFrame() {
  state_.waitingForUser = false;
  showState();
  const bool frameCame = takeInput(frames_.nextAt(), true);
  endIfAsked();
  if (!frameCame || !feed_.turning()) return;
  present();
  feed_.typeStep();
  showState();
}

// At a key wait on the way to goToView's view: types what a user would and
// returns true; false once there.
bool InteractiveHost::typeViewKeys() {
  if (viewAngle_.empty()) return false;
  if (viewTyped_) {
    viewAngle_.clear();
    if (!viewTurn_ || feed_.waiting() != Waiting::view) return false;
    handOver(*platform::namedKey("F9"));
    return true;
  }
  if (feed_.waiting() == Waiting::prompt) {
    for (const char c : viewAngle_) handOver(typed(c));
    handOver(*platform::namedKey("Enter"));
    viewTyped_ = true;
  } else {
    handOver(typed(' '));
  }
  return true;
}

void InteractiveHost::goToView(int angle, bool turn) {
  if (angle == 0) return;
  viewAngle_ = std::to_string(angle);
  viewTurn_ = turn;
  viewTyped_ = false;
}

void InteractiveHost::endIfAsked() {
  if (endAsked_) throw platform::ProgramEnd{endStatus_};
}

// ---- Input --------------------------------------------------------------------

bool InteractiveHost::takeInput(uint64_t until, bool frame) {
  Woken woken = toolkit_.wait(until, frame);
  for (const Event& event : woken.events) handle(event);
  if (watcher_ != nullptr) watcher_->timePassed(now());
  showState();
  return woken.timeCame;
}

void InteractiveHost::handle(const Event& event) {
  switch (event.kind) {
    case Event::Kind::key:
      handOver(event.key);
      keyTyped_ = true;
      break;
    case Event::Kind::pointer:
      platform::moveMouse(event.point.x, event.point.y);
      pointerInside_ = true;
      break;
    case Event::Kind::inside:
      pointerInside_ = event.inside;
      dirty_ = true;
      break;
    case Event::Kind::buttons:
      platform::setMouseButtons(event.buttons);
      if (event.press) clicked_ = true;
      break;
    case Event::Kind::output:
      outputIs(event.width, event.height, event.scaling);
      break;
    case Event::Kind::command:
      switch (event.command) {
        case Command::snapshot:
          saveSnapshot();
          break;
        case Command::turntable:
          handOver(*platform::namedKey("F9"));
          break;
        case Command::clip:
          if (clipCommand_) clipCommand_();
          break;
        case Command::redraw:
          dirty_ = whole_ = true;
          frames_.dueNow();
          break;
        case Command::tap:
          // Space at a key wait, but at the prompt, where keys type.
          if (state_.waitingForUser && feed_.waiting() != Waiting::prompt) {
            handOver(typed(' '));
            keyTyped_ = true;
          }
          break;
        case Command::end:
          // A signal's status wins over a close's.
          if (!endAsked_ || event.status != 0) endStatus_ = event.status;
          endAsked_ = true;
          break;
        case Command::runAgain:
          runAgain_ = true;
          break;
        case Command::notice:
          notice(event.text, kToolkitNoticeMicros);
          break;
      }
      break;
  }
}

// A key the user typed, to the program unless the turntable keeps it.
void InteractiveHost::handOver(const platform::PcKey& key) { feed_.handOver(key); }

// ---- Frames -------------------------------------------------------------------

void InteractiveHost::outputIs(int width, int height, Scaling scaling) {
  outputWidth_ = width;
  outputHeight_ = height;
  scaling_ = scaling;
  dirty_ = whole_ = true;
  frames_.dueNow();
}

std::optional<ScreenPoint> InteractiveHost::pointerNow() const {
  const platform::MouseState mouse = platform::mouseState();
  if (!mouse.installed || !mouse.pointerShown || !pointerInside_) return std::nullopt;
  return ScreenPoint{mouse.x, mouse.y};
}

// Whether a frame would show something new.
bool InteractiveHost::frameWanted() const {
  if (!feed_.turntable().showsFrames()) return false;
  return dirty_ || changes_.moved() || pointerNow() != shownPointer_;
}

// A frame time passed: presents the display when anything changed since
// the frame before (while the turntable turns, only a view's key wait).
void InteractiveHost::present() {
  frames_.framePassed(now());
  if (!feed_.turntable().showsFrames()) return;
  const std::optional<ScreenPoint> pointer = pointerNow();
  if (framesPresented_ > 0 && !dirty_ && !changes_.moved() && pointer == shownPointer_) return;
  dirty_ = false;
  changes_.take();
  shownPointer_ = pointer;

  platform::Frame frame = platform::currentFrame();
  const std::array<platform::Rgb, 16> colours = platform::shownColours();
  const bool whole = whole_ || framesPresented_ == 0 || frame.width != shown_.width ||
                     frame.height != shown_.height || !sameColours(colours, shownColours_);
  const ChangedArea changed = whole ? ChangedArea{{{0, frame.height}}, {0, frame.width}}
                                    : changedArea(shown_, shownColours_, frame, colours);
  const platform::MouseState mouse = platform::mouseState();
  const int width = frame.width > 0 ? frame.width : platform::kScreenWidth;
  const int height = frame.height > 0 ? frame.height : platform::kScreenHeight;
  const Presented presented{frame,
                            colours,
                            changed.rows,
                            changed.columns,
                            whole,
                            place(scaling_, outputWidth_, outputHeight_, width, height),
                            pointer,
                            mouse.installed && mouse.pointerShown};
  toolkit_.present(presented);
  if (watcher_ != nullptr) watcher_->framePresented(presented, now());
  shown_ = std::move(frame);
  shownColours_ = colours;
  whole_ = false;
  ++framesPresented_;
}

// ---- Notices and snapshots -----------------------------------------------------

void InteractiveHost::notice(const std::string& text, uint64_t micros, bool anew) {
  state_.notice = text;
  if (anew || state_.notices == 0) ++state_.notices;
  noticeEnds_ = now() + micros;
  showState();
}

void InteractiveHost::saveBytes(std::string_view what, std::string_view suggested, std::string_view bytes,
                                std::string_view lead) {
  const Saved saved = toolkit_.save(suggested, bytes);
  std::string text(lead);
  if (saved.error.empty()) {
    text += "saved " + saved.name;
  } else if (saved.name.empty()) {
    text += "cannot save " + std::string(what) + ": " + saved.error;
  } else {
    text += "cannot save " + saved.name + ": " + saved.error;
  }
  notice(text, kSnapshotNoticeMicros);
}

void InteractiveHost::saveSnapshot() {
  if (!snapshotPng_) return;
  saveBytes("a snapshot", "taluko.png", snapshotPng_());
}

// Tells the toolkit the state when any of it moved: the turntable's as it
// is, the notice until its time is up.
void InteractiveHost::showState() {
  if (noticeEnds_ != kForever && now() >= noticeEnds_) {
    state_.notice.clear();
    noticeEnds_ = kForever;
  }
  const Turntable& turntable = feed_.turntable();
  state_.turning = turntable.running();
  state_.direction = turntable.direction();
  state_.framesPerStep = turntable.framesPerStep();
  state_.steps = feed_.stepsTyped();
  if (stateShown_ && state_ == shownState_) return;
  stateShown_ = true;
  shownState_ = state_;
  toolkit_.show(state_);
}

}  // namespace host
