// A clip of what the display shows: an animated GIF, made as it is recorded.
//
// GifWriter is the GIF itself: GIF89a, 640 x 480, looping for ever, each
// frame the 16 attributes of a display frame in the 8-bit colours they show
// (platform::shownColours, the rule snapshots follow). The first frame's
// colours are the GIF's colour table; a frame whose colours differ from them
// carries its own. Only the rectangle whose pixels show other colours than
// the frame before is encoded (the whole picture for the first frame), and
// the frames before it stay in place. The writer holds the last frame it was
// given (to compare the next one with) and that frame's encoded bytes until
// its time is known; every other byte has gone to the sink.
//
// Clip is what a host records: the frames the display shows, each at the
// time it was presented, into a GifWriter:
// - every frame in the clip is a frame the display showed, from the time it
//   was presented, on a timeline of whole centiseconds (each time rounded
//   from the clip's start, so that no remainder is lost);
// - no frame lasts less than 2 cs (browsers show shorter ones for 10 cs): a
//   frame presented less than 2 cs after the one before waits until those
//   2 cs have passed and enters the clip then, unless the next frame comes
//   less than 2 cs after that: it is left out;
// - a frame that shows the same colours as the one before is merged into it;
// - at most 60 s: the clip ends by itself there (show and passTime return
//   false, ended() is true), so its bytes stay bounded.
// Times are the host's microseconds (Host::now) and never go back. Nothing
// here throws; a sink that refuses bytes ends the clip (failed()).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/display.h"

namespace host {

using ClipColours = std::array<platform::Rgb, 16>;

class GifWriter {
 public:
  // Takes the bytes as they are made; false when it cannot (a full disk):
  // the writer then stops and hands out nothing more.
  using Sink = std::function<bool(std::span<const uint8_t>)>;

  explicit GifWriter(Sink sink);

  // Whether `frame` in `colours` shows what the last frame given shows,
  // pixel for pixel (false before the first). A frame is taken as 640 x 480:
  // rows it lacks (the text mode's 400) as attribute 0, columns past 640
  // left out.
  bool showsLast(const platform::Frame& frame, const ClipColours& colours) const;

  // The next frame. Its bytes wait for its time (lasts); a frame given
  // before the one before has its time gives that one the shortest, 2 cs.
  void add(const platform::Frame& frame, const ClipColours& colours);
  // The last frame given lasts `centiseconds` (2 .. 65535, others clamped):
  // its bytes go to the sink.
  void lasts(uint32_t centiseconds);
  // The GIF's trailer; the writer takes nothing more. A GIF of no frame
  // is nothing at all: not even the header goes out.
  void finish();

  int frames() const { return frames_; }
  // Bytes made so far: handed to the sink, and those of the last frame
  // waiting for its time.
  uint64_t bytes() const { return bytes_ + waiting_.size(); }
  bool failed() const { return failed_; }

 private:
  void put(std::span<const uint8_t> bytes);

  Sink sink_;
  platform::Frame last_;            // the last frame, as 640 x 480
  ClipColours lastColours_{};
  ClipColours tableColours_{};      // the GIF's colour table: the first frame's
  std::vector<uint8_t> waiting_;    // the last frame's bytes, its time to fill in
  size_t delayAt_ = 0;              // where in them
  std::vector<uint16_t> codes_;     // the LZW coder's table, kept between frames
  int frames_ = 0;
  uint64_t bytes_ = 0;
  bool timed_ = true;               // the last frame has its time
  bool finished_ = false;
  bool failed_ = false;
};

class Clip {
 public:
  static constexpr uint64_t kLongest = 60'000'000;  // microseconds

  // A clip that keeps its bytes (kept()).
  Clip();
  // A clip that hands its bytes to `sink` as they are made.
  explicit Clip(GifWriter::Sink sink);
  Clip(const Clip&) = delete;
  Clip& operator=(const Clip&) = delete;

  // The display shows `frame` in `colours` from `at` on. The first frame
  // starts the clip: a host gives the frame the display shows then. Whether
  // the clip still records (false once it has ended, by itself at 60 s, by
  // stop or by a failed sink; the frame is then not taken).
  bool show(const platform::Frame& frame, const ClipColours& colours, uint64_t at);
  // The time is `now` and the display shows what it showed: the clip ends
  // by itself when 60 s have passed. Whether it still records.
  bool passTime(uint64_t now);
  // Ends the clip at `at` (the last frame lasts until then, 2 cs at least;
  // at most until 60 s): the GIF is whole. Nothing is taken afterwards.
  void stop(uint64_t at);

  bool recording() const { return !stopped_ && !writer_.failed(); }
  // The clip reached 60 s and ended by itself.
  bool ended() const { return ended_; }
  bool failed() const { return writer_.failed(); }
  // Frames and bytes so far (the last frame's included).
  int frames() const { return writer_.frames(); }
  uint64_t bytes() const { return writer_.bytes(); }
  // A clip that keeps its bytes: those handed out so far, the whole GIF once
  // it has stopped.
  const std::vector<uint8_t>& kept() const { return kept_; }

 private:
  uint32_t centisecondOf(uint64_t at) const;
  void enter(const platform::Frame& frame, const ClipColours& colours, uint32_t at);
  void enterWaiting(uint32_t until);
  void end(uint32_t at);

  std::vector<uint8_t> kept_;
  GifWriter writer_;
  bool started_ = false;
  bool stopped_ = false;
  bool ended_ = false;
  uint64_t start_ = 0;       // the first frame's time, microseconds
  uint32_t lastAt_ = 0;      // when the last frame given to the writer starts, cs
  // A frame presented within 2 cs of the last one, waiting for those 2 cs.
  bool haveWaiting_ = false;
  platform::Frame waiting_;
  ClipColours waitingColours_{};
};

}  // namespace host
