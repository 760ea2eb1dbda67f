// The clip as the interactive host records it (clip_recorder.h).
#include "host/kit/clip_recorder.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace host {
namespace {

// Feeds a Clip from the host's frame and time callbacks and hands its bytes to the host once it
// ends. A non-null clip_ is what counts as recording, so callbacks that come without one return at
// once. A clip ended by command, by time or by size goes through finish, which empties clip_.
constexpr uint64_t kSecond = 1'000'000;

}  // namespace

ClipRecorder::ClipRecorder(InteractiveHost& host, int mostMegabytes) : host_(host), mostMegabytes_(mostMegabytes) {
  host_.watchFrames(this);
  host_.onClipCommand([this] { toggle(); });
}

ClipRecorder::~ClipRecorder() {
  // The host holds a bare pointer and a callback over `this`, so it must outlive the recorder.
  host_.watchFrames(nullptr);
  host_.onClipCommand({});
}

void ClipRecorder::start() {
  if (recording()) return;
  clip_ = std::make_unique<Clip>();
  startedAt_ = host_.now();
  secondsTold_ = -1;
  // A still display presents nothing new, so without this the clip would lack its opening picture.
  clip_->show(host_.shownFrame(), host_.shownColours(), startedAt_);
  frames_ = clip_->frames();
  bytes_ = clip_->bytes();
  tell(startedAt_);
}

void ClipRecorder::stop() {
  if (recording()) finish(host_.now(), "");
}

void ClipRecorder::toggle() {
  if (recording()) {
    stop();
  } else {
    start();
  }
}

int ClipRecorder::seconds() const {
  if (!recording()) return 0;
  const uint64_t now = host_.now();
  // A clock behind startedAt_ gives 0 instead of wrapping.
  return static_cast<int>(std::min(now - std::min(now, startedAt_), Clip::kLongest) / kSecond);
}

void ClipRecorder::framePresented(const Presented& presented, uint64_t now) {
  if (!recording()) return;
  if (!clip_->show(presented.frame, presented.colours, now)) {
    finish(now, "60 s");
    return;
  }
  frames_ = clip_->frames();
  bytes_ = clip_->bytes();
  // Widened before the shift: 64 gives 67,108,864 bytes.
  if (bytes_ >= uint64_t(mostMegabytes_) << 20) {
    finish(now, std::to_string(mostMegabytes_) + " MB");
    return;
  }
  tell(now);
}

void ClipRecorder::timePassed(uint64_t now) {
  if (!recording()) return;
  if (!clip_->passTime(now)) {
    finish(now, "60 s");
    return;
  }
  tell(now);
}

// The notice while recording: a new second, and when the next is due.
void ClipRecorder::tell(uint64_t now) {
  const uint64_t since = now - std::min(now, startedAt_);
  const int second = static_cast<int>(since / kSecond);
  if (second == secondsTold_) return;
  const bool first = secondsTold_ < 0;
  secondsTold_ = second;
  // At 2.3 s, second is 2 and the notice lasts the remaining 700,000 microseconds.
  const uint64_t next = startedAt_ + (uint64_t(second) + 1) * kSecond;
  host_.notice("● " + std::to_string(second) + " s", next - now, first);
}

// Ends the clip at `at` (by itself at `why`, or stopped: "") and saves
// its GIF.
void ClipRecorder::finish(uint64_t at, const std::string& why) {
  // Moved out first, so recording() is already false while saveBytes runs.
  std::unique_ptr<Clip> clip = std::move(clip_);
  clip->stop(at);
  frames_ = clip->frames();
  bytes_ = clip->bytes();
  const std::vector<uint8_t>& kept = clip->kept();
  const std::string_view gif(reinterpret_cast<const char*>(kept.data()), kept.size());
  const std::string lead = why.empty() ? std::string() : "clip stopped at " + why + ": ";
  host_.saveBytes("the clip", "taluko.gif", gif, lead);
}

}  // namespace host
