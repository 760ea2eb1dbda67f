// When a host presents a frame: the display's change count (ChangeWatch)
// says whether there is anything new, the frame clock (FrameClock) when the
// next refresh is due. Neither knows a real clock: times are the host's
// microseconds (Host::now). Nothing here fails.
#pragma once

#include <cstdint>

namespace host {

// The display's change count (platform::displayChanges) against the count
// of the frame last shown. Before the first frame nothing counts as shown.
class ChangeWatch {
 public:
  // The display changed since the frame last shown.
  bool moved() const;
  // A frame of the display as it is now is being shown.
  void take();

 private:
  uint64_t shown_ = ~uint64_t{0};
};

// The refresh's cadence: one frame a period at most, keeping the cadence
// while frames follow each other and starting it again after a stretch
// without frames.
class FrameClock {
 public:
  // One refresh of the display at 60 Hz, in whole microseconds, two ways:
  // rounded down, the interactive hosts' frame unless the toolkit knows its
  // own (a frame is never due late); rounded to the nearest, the step of
  // the headless runner's virtual clock while its turntable turns, which
  // the times in the traces of recorded turns keep.
  static constexpr uint64_t k60Hz = 1'000'000 / 60;             // 16,666
  static constexpr uint64_t k60HzNearest = (1'000'000 + 30) / 60;  // 16,667

  explicit FrameClock(uint64_t period = k60Hz) : period_(period) {}
  void setPeriod(uint64_t period) { period_ = period; }
  uint64_t period() const { return period_; }

  // When the next frame is due, and whether it is at `now`.
  uint64_t nextAt() const { return next_; }
  bool due(uint64_t now) const { return now >= next_; }
  // The next frame is due at once (a resize redraws without waiting).
  void dueNow() { next_ = 0; }
  // A frame time passed at `now` (shown or not): the next is one period
  // after the last one's time, or one period after `now` when that is
  // already past.
  void framePassed(uint64_t now);

 private:
  uint64_t period_;
  uint64_t next_ = 0;
};

}  // namespace host
