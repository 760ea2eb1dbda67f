// An animated GIF of everything the display shows, on the machine's clock.
//
// The recorder samples the display every 20 ms of the clock (50 frames a
// second, the finest step GIF delays keep) and at every key the program
// takes; a frame that shows the same colours as the one before is merged
// into one longer frame. A key wait holds its picture for half a second, as
// if the key took that long to press. A sample is taken only when the
// display's change count moved (display.h); a changed count with the same
// picture still merges into one frame. The GIF is the kit's (GifWriter in
// kit/clip.h): each frame encodes the rectangle that changed.
//
// A host may instead choose each frame itself (addFrame).
//
// The GIF is written whole (fileio/whole_file.h): close writes its trailer
// and leaves it complete but not yet in place; the host then commits file()
// with the run's other outputs, when the run has done what it was asked.
// Failures: open returns false when the file cannot be created; a write that
// fails later stops the recording and close returns false, error() saying
// why; a failed, unfinished or uncommitted recording (a signal, a run that
// failed, a recorder destroyed before its commit) leaves the file that was
// there before.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "fileio/whole_file.h"
#include "host/kit/clip.h"

namespace host {

class GifRecorder {
 public:
  // Opens the file; false (and nothing recorded) when it cannot be written.
  bool open(const std::string& path);
  bool isOpen() const { return writer_ != nullptr; }

  // The clock has advanced to `now`: samples the frames due up to it.
  void advanceTo(uint64_t now);
  // The program waits for a key at `now`: the picture is held.
  void keyWait(uint64_t now);
  // Writes the last frame and the trailer; false on a write error.
  bool close(uint64_t now);
  // "cannot write PATH: REASON" once open or a write has failed.
  const std::string& error() const { return error_; }

  // Frames chosen by the host instead of sampled on the clock (the
  // turntable's views): the display now, written as a frame of its own even
  // when it repeats the last, held `micros`; then closeAsWritten instead of
  // close. Not mixed with advanceTo and keyWait.
  void addFrame(uint64_t micros);
  bool closeAsWritten();
  // The complete GIF, to be committed (alone or in a set) once close has
  // succeeded; abandoned otherwise.
  fileio::OutputFile& file() { return output_; }

  ~GifRecorder();

 private:
  void sample(uint64_t at);
  void flushPending(uint64_t until);
  bool finishFile();

  fileio::OutputFile output_;
  std::unique_ptr<GifWriter> writer_;  // writing into output_
  std::string error_;
  uint64_t nextSample_ = 0;
  uint64_t pendingStart_ = 0;
  uint64_t heldExtra_ = 0;  // hold time added by key waits, not on the clock
  bool havePending_ = false;
  uint64_t sampledChanges_ = 0;  // the display's change count at the pending frame
};

}  // namespace host
