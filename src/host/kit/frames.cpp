// The change count and the frame clock (frames.h).
#include "host/kit/frames.h"

#include "platform/display.h"

namespace host {

bool ChangeWatch::moved() const { return platform::displayChanges() != shown_; }

void ChangeWatch::take() { shown_ = platform::displayChanges(); }

void FrameClock::framePassed(uint64_t now) {
  next_ += period_;
  if (next_ <= now) next_ = now + period_;
}

}  // namespace host
