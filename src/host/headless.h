// The headless host: the machine without a window, for tests and pictures.
// It owns the key script, the clock (virtual or real), the snapshots and
// text dumps the script asks for, and the recording (recorder.h).
//
// Keys come from a script and are typed one at a time, only when the program
// reads an empty keyboard, as if typed when asked. The clock is virtual
// (waits take no time) or real. Snapshots and text dumps in the script run
// at the moment the next key would be typed; those left when the program has
// ended run on the final screen.
//
// Script: every character is a key typed (UTF-8, as its code page 437 byte),
// except: \r and \n (and real line ends) are Enter, \\ a backslash, \{ a
// brace; {NAME} is the PC keyboard's key of that name ({Enter} {Esc} {Up}
// {F1} {Shift+Tab} ..., platform::namedKey); {shot FILE} writes a snapshot
// PNG; {text FILE} writes the screen's text cells as UTF-8 lines. The
// outputs are a set (fileio/whole_file.h commitTogether): each is made when
// its moment comes and kept, a later one of the same name replacing it, and
// commitOutputs puts them all in place together with the recording (and the
// trace the caller gives) at the end, or none of them when one cannot be
// written; each failure is reported on standard error with its reason. A
// run that fails before then (a turn that found no view) commits nothing:
// every old file stays.
//
// With turnAtFirstView(N) the turntable (turntable.h) starts at the first
// view's key wait, once the outputs due there have run, and types N steps,
// one a frame of 1/60 s on the clock; then the script goes on. The recording
// then holds only the turn: the N views typed, a frame each.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fileio/whole_file.h"
#include "host/recorder.h"
#include "host/turntable.h"
#include "platform/display.h"

namespace host {

struct ScriptItem {
  enum class Kind { key, shot, text };
  Kind kind = Kind::key;
  uint8_t character = 0;
  uint8_t scanCode = 0;
  std::string file;

  bool operator==(const ScriptItem&) const = default;
};

// The items of a key script; an error message instead when it is malformed.
struct ParsedScript {
  std::vector<ScriptItem> items;
  std::string error;
};
ParsedScript parseKeyScript(std::string_view script);

class HeadlessHost : public platform::Host {
 public:
  HeadlessHost(std::vector<ScriptItem> script, bool realTime);

  uint64_t now() override;
  void sleepUntil(uint64_t deadline) override;
  void keyboardEmpty() override;

  // Records everything the display shows into an animated GIF; false (with
  // recordError) when it cannot be created.
  bool record(const std::string& path) { return recorder_.open(path); }
  const std::string& recordError() const { return recorder_.error(); }

  // Turns `steps` steps from the first view (steps > 0).
  void turnAtFirstView(int steps) { turnSteps_ = steps; }
  int stepsTurned() const { return turntable_.stepsTyped(); }

  // Makes the snapshots and text dumps left in the script (after the end)
  // and completes the recording, putting nothing in place yet; false when
  // the recording could not be completed (reported on standard error).
  bool finish();
  // Puts the run's outputs in place, with `others` (the trace), all together
  // or none; false when one could not be written (each reported on standard
  // error). Without it, nothing the run made replaces anything.
  bool commitOutputs(const std::vector<fileio::OutputFile*>& others);
  bool scriptExhausted() const { return next_ >= script_.size(); }

 private:
  void runOutputsUpToNextKey();
  // At a key wait with the turntable on: true when it typed the next step.
  bool turn();

  struct Made {
    std::string path;
    std::string bytes;
  };

  std::vector<ScriptItem> script_;
  std::vector<Made> made_;  // the snapshots and text dumps, in order, one per name
  size_t next_ = 0;
  bool realTime_;
  uint64_t clock_ = 0;
  uint64_t startNanos_ = 0;
  GifRecorder recorder_;
  Turntable turntable_;
  int turnSteps_ = 0;
  bool turnStarted_ = false;
};

// The snapshot as PNG bytes / the text lines of the screen.
std::string snapshotBytes();
std::string textDump();

// "HH:MM:SS" as microseconds after midnight.
std::optional<uint64_t> parseTimeOfDay(std::string_view text);

}  // namespace host
