// The clip as the interactive host records it: a command starts a clip of
// what the display shows, the same command stops it, and its GIF is saved
// through the toolkit (clip.h makes the GIF). Written once for every
// toolkit: each only sends Command::clip (or calls start and stop) and saves
// the bytes where it keeps such files.
//
// What it does, and callers may rely on:
// - start() begins with the frame presented last, at the toolkit's time;
//   every frame presented afterwards enters the clip at the time it was
//   presented. start() while recording, or stop() while not, does nothing.
// - While it records, the host's notice is "● N s" (the whole seconds
//   recorded), one notice whose seconds count on, in the title and on the
//   picture as every notice is.
// - stop() saves the GIF through the host's saveBytes as "taluko.gif" (the
//   toolkit names it as a snapshot, ending in .gif), and the notice says
//   where: "saved screenshots/taluko-0001.gif", or why not.
// - At 60 s the clip stops by itself ("clip stopped at 60 s: saved ..."),
//   and so it does when its bytes reach the most it may keep, 64 MB by
//   default ("clip stopped at 64 MB: saved ..."): the bytes kept never pass
//   that by more than one frame.
// - recording(), seconds(), frames() and bytes() tell a page's scripts how
//   it stands.
// Nothing here fails: what cannot be saved is a notice.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/kit/clip.h"
#include "host/kit/interactive.h"

namespace host {

class ClipRecorder : public FrameWatcher {
 public:
  // Watches `host`'s frames and takes its Command::clip, until destroyed;
  // a clip keeps at most `mostMegabytes` MB (of 2^20 bytes).
  explicit ClipRecorder(InteractiveHost& host, int mostMegabytes = 64);
  ~ClipRecorder() override;
  ClipRecorder(const ClipRecorder&) = delete;
  ClipRecorder& operator=(const ClipRecorder&) = delete;

  void start();
  void stop();
  // Starts a clip, or stops the one recording (Command::clip).
  void toggle();

  bool recording() const { return clip_ != nullptr; }
  // Whole seconds recorded so far (0 when not recording).
  int seconds() const;
  // Frames and bytes of the clip recording now, else of the last one.
  int frames() const { return frames_; }
  uint64_t bytes() const { return bytes_; }

  void framePresented(const Presented& presented, uint64_t now) override;
  void timePassed(uint64_t now) override;

 private:
  void tell(uint64_t now);
  void finish(uint64_t at, const std::string& why);

  InteractiveHost& host_;
  int mostMegabytes_;
  std::unique_ptr<Clip> clip_;
  uint64_t startedAt_ = 0;
  int secondsTold_ = -1;
  int frames_ = 0;
  uint64_t bytes_ = 0;
};

}  // namespace host
