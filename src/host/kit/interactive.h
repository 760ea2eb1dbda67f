// The interactive host: the machine's host (platform::Host) for a person at
// a window or a page, written once over the toolkit seam (toolkit.h). The
// window and the page each give it a Toolkit and keep only what their
// toolkit owns.
//
// What it does, and callers may rely on:
// - The waits. sleepUntil keeps its absolute deadline, taking input
//   meanwhile. An empty keyboard at a key wait shows the wait's frame at
//   once and then waits for input with no time limit but the end of a
//   notice: nothing polls at a fixed rate while the program waits for a key.
//   Polls (the mouse, the time of day) take input without waiting.
// - The frames. A frame is presented only when the display's change count
//   moved, the pointer moved, or the output must be drawn again; at most
//   once a frame period (a key wait's first frame at once). Every frame
//   presented carries the bands of rows that changed (rows.h).
// - The turntable (turntable.h, through the key feed, feed.h): F9 or the
//   turntable command starts and stops it at a view's key wait; while it
//   turns, it types one step a frame and only the views are presented.
// - Notices: a snapshot saved or refused for 2 s, a toolkit's own notice
//   for 5 s; a run-time error's report until the next key. What the
//   program waits for comes from the machine (keyWaitNow), never from the
//   screen's text.
// - Snapshots: with a snapshot encoder set, Command::snapshot saves the
//   display's PNG through the toolkit's save and tells where.
// - A frame watcher (a clip being recorded) sees every frame presented, and
//   saves what it makes through saveBytes.
// - The end: Command::end ends the program with its status at the next
//   wait or poll; a run-time error's screen is held until a key.
// Nothing here fails: what cannot be saved is a notice.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/kit/feed.h"
#include "host/kit/frames.h"
#include "host/kit/toolkit.h"
#include "platform/display.h"

namespace host {

// How long a snapshot's notice and a toolkit's own notice stay.
inline constexpr uint64_t kSnapshotNoticeMicros = 2'000'000;
inline constexpr uint64_t kToolkitNoticeMicros = 5'000'000;

// Sees every frame presented, at the toolkit's time `now` (a clip), and
// the time passing after every wait for input.
class FrameWatcher {
 public:
  virtual ~FrameWatcher() = default;
  virtual void framePresented(const Presented& presented, uint64_t now) = 0;
  virtual void timePassed(uint64_t /*now*/) {}
};

class InteractiveHost : public platform::Host {
 public:
  explicit InteractiveHost(Toolkit& toolkit) : toolkit_(toolkit) {}

  uint64_t now() override { return toolkit_.now(); }
  void sleepUntil(uint64_t deadline) override;
  void keyboardEmpty() override;
  void poll() override;
  void modeChanged() override { dirty_ = true; }

  // Runs `program` from the machine's power-on state (run.h), `started`
  // called where the toolkit's clock may start; returns the exit status.
  // A run-time error's screen is held until a key, the end or a signal.
  // Every run starts as a fresh host would (the turntable stopped).
  int run(const std::function<void()>& program, const std::function<void()>& started = {});

  // After run: the screen left in view until a key or a click, or the end
  // asked for; at once when a run-time error's screen was held already.
  void holdFinalScreen();
  // After run: waits for Command::runAgain.
  void awaitRunAgain();

  // Presents the display as it is now, whole (the toolkit's first frame).
  void presentNow();

  // The toolkit's output is `width` x `height` pixels, shown with `scaling`
  // (as Event::output tells it; for the first frame, before any wait).
  void outputIs(int width, int height, Scaling scaling);

  // The refresh's period (microseconds), where the toolkit knows its own.
  void setFramePeriod(uint64_t period) { frames_.setPeriod(period); }

  // The keys a user would type up to the view at `angle` (a key at each
  // panel, the angle and Enter at the prompt), typed at the key waits of
  // the next run; with `turn`, F9 at the view.
  void goToView(int angle, bool turn);

  // The display's snapshot as PNG bytes, for Command::snapshot (none: the
  // command does nothing).
  void setSnapshotEncoder(std::function<std::string()> encode) { snapshotPng_ = std::move(encode); }

  // A feature fed with every frame presented (none: nullptr), and what
  // Command::clip calls.
  void watchFrames(FrameWatcher* watcher) { watcher_ = watcher; }
  void onClipCommand(std::function<void()> toggle) { clipCommand_ = std::move(toggle); }

  // Saves `bytes` through the toolkit and gives the notice of it: "saved
  // NAME", "cannot save WHAT: REASON" or "cannot save NAME: REASON", after
  // `lead` ("clip stopped at 60 s: ").
  void saveBytes(std::string_view what, std::string_view suggested, std::string_view bytes,
                 std::string_view lead = {});

  // Shows `text` as a notice for `micros`; not `anew`: the notice shown
  // goes on with this text (a count that moves on), no new one.
  void notice(const std::string& text, uint64_t micros, bool anew = true);

  // The frame presented last and its colours (empty before the first).
  const platform::Frame& shownFrame() const { return shown_; }
  const std::array<platform::Rgb, 16>& shownColours() const { return shownColours_; }

  // Whether the end was asked for (Command::end).
  bool endAsked() const { return endAsked_; }
  const KeyFeed& feed() const { return feed_; }
  // The frame presented last, as it is (empty before the first).
  const platform::Frame& presentedFrame() const { return shown_; }
  uint64_t framesPresented() const { return framesPresented_; }

 private:
  // Input without waiting, or up to `until`; true when the time came.
  bool takeInput(uint64_t until = 0, bool frame = false);
  void handle(const Event& event);
  void handOver(const platform::PcKey& key);
  void endIfAsked();
  void turnOneFrame();
  bool typeViewKeys();
  void holdScreen(bool clicks);
  void waitForUser();
  void showError(const std::string& said);
  bool frameWanted() const;
  void present();
  std::optional<ScreenPoint> pointerNow() const;
  void showState();
  void saveSnapshot();
  uint64_t noticeEnds() const { return noticeEnds_; }

  Toolkit& toolkit_;
  KeyFeed feed_;
  FrameClock frames_;
  ChangeWatch changes_;
  HostState state_;
  HostState shownState_;
  bool stateShown_ = false;

  // The frame presented last, and what it was shown with.
  platform::Frame shown_;
  std::array<platform::Rgb, 16> shownColours_{};
  std::optional<ScreenPoint> shownPointer_;
  uint64_t framesPresented_ = 0;
  bool dirty_ = true;  // present even when nothing moved
  bool whole_ = true;  // the toolkit must draw the next frame whole
  bool pointerInside_ = false;
  int outputWidth_ = platform::kScreenWidth, outputHeight_ = platform::kScreenHeight;
  Scaling scaling_ = Scaling::integer;

  bool keyTyped_ = false;
  bool clicked_ = false;
  bool endAsked_ = false;
  int endStatus_ = 0;
  bool runAgain_ = false;
  bool errorHeld_ = false;
  uint64_t noticeEnds_ = kForever;

  std::string viewAngle_;
  bool viewTurn_ = false;
  bool viewTyped_ = false;

  std::function<std::string()> snapshotPng_;
  FrameWatcher* watcher_ = nullptr;
  std::function<void()> clipCommand_;
};

}  // namespace host
