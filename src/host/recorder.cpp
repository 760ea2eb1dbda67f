// The GIF recorder (recorder.h) on the kit's GIF writer (kit/clip.h): the
// frames sampled on the clock, each held until the next one that shows other
// colours, delays in hundredths of a second.
#include "host/recorder.h"

#include <algorithm>

#include "platform/display.h"

namespace host {
namespace {

constexpr uint64_t kSamplePeriod = 20'000;   // microseconds
constexpr uint64_t kKeyHold = 500'000;

// A frame's delay: its microseconds to the nearest hundredth of a second.
uint32_t centisecondsOf(uint64_t micros) {
  return static_cast<uint32_t>(std::clamp<uint64_t>((micros + 5'000) / 10'000, 2, 65535));
}

}  // namespace

bool GifRecorder::open(const std::string& path) {
  if (!output_.open(path)) {
    error_ = output_.error();
    return false;
  }
  writer_ = std::make_unique<GifWriter>([this](std::span<const uint8_t> bytes) {
    return output_.write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  });
  return true;
}

void GifRecorder::sample(uint64_t at) {
  const uint64_t changes = platform::displayChanges();
  if (havePending_ && changes == sampledChanges_) return;
  sampledChanges_ = changes;
  const platform::Frame frame = platform::currentFrame();
  const ClipColours colours = platform::shownColours();
  if (havePending_ && writer_->showsLast(frame, colours)) return;
  flushPending(at);
  writer_->add(frame, colours);
  pendingStart_ = at;
  havePending_ = true;
}

void GifRecorder::flushPending(uint64_t until) {
  if (!havePending_) return;
  writer_->lasts(centisecondsOf(until - pendingStart_ + heldExtra_));
  heldExtra_ = 0;
  havePending_ = false;
}

void GifRecorder::advanceTo(uint64_t now) {
  if (!isOpen()) return;
  if (!havePending_) {
    sample(now);
    nextSample_ = now + kSamplePeriod;
  }
  while (nextSample_ <= now) {
    sample(nextSample_);
    nextSample_ += kSamplePeriod;
  }
}

void GifRecorder::keyWait(uint64_t now) {
  if (!isOpen()) return;
  advanceTo(now);
  sample(now);
  heldExtra_ += kKeyHold;
}

bool GifRecorder::close(uint64_t now) {
  if (!isOpen()) return true;
  advanceTo(now);
  sample(now);
  heldExtra_ += kKeyHold * 4;  // the last picture stays a while before the loop
  flushPending(now);
  return finishFile();
}

// Writes the trailer; the file is left complete for its commit, or
// abandoned, the old one kept.
bool GifRecorder::finishFile() {
  writer_->finish();
  const bool written = !writer_->failed();
  writer_.reset();
  if (written && output_.ok()) return true;
  error_ = output_.error();
  output_.abandon();
  return false;
}

void GifRecorder::addFrame(uint64_t micros) {
  if (!isOpen()) return;
  sampledChanges_ = platform::displayChanges();
  writer_->add(platform::currentFrame(), platform::shownColours());
  writer_->lasts(centisecondsOf(micros));
}

bool GifRecorder::closeAsWritten() {
  if (!isOpen()) return true;
  return finishFile();
}

GifRecorder::~GifRecorder() = default;  // output_ abandons what was not committed.

}  // namespace host
