// The toolkit seam: the five calls an interactive host's toolkit fills, and
// what passes through them. SDL fills them in the window, the browser on
// the page; the kit's InteractiveHost (interactive.h) runs the protocol of
// the waits, the frames, the turntable, notices and snapshots over them,
// once for every toolkit.
//
// - now: the toolkit's clock, microseconds since it started.
// - wait: waits for input until a time, and hands back what came as events
//   (keys, pointer moves and buttons, commands).
// - present: shows a frame with its colours, the bands of rows that changed
//   since the frame before, and where it goes in the toolkit's output.
// - show: tells the host's state (the notice of the moment, what the
//   program waits for, the turntable), whenever any of it changed.
// - save: keeps bytes (a snapshot's PNG) under a name like the one
//   suggested, and says where.
// A toolkit keeps what is its own: its events and clock, the surface it
// draws on and how, full screen, files dropped on it, its window's title.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/kit/rows.h"
#include "host/kit/viewport.h"
#include "host/kit/waiting.h"
#include "platform/display.h"

namespace host {

inline constexpr uint64_t kForever = UINT64_MAX;

// What the user asks of the host rather than of the program.
enum class Command {
  snapshot,  // save the display as a snapshot
  turntable, // start or stop the turntable, as F9
  clip,      // start or stop a clip of the screen (a kit feature, when one is set)
  redraw,    // the output was lost or resized: draw it whole, now
  tap,       // a tap on the picture: Space at any key wait but the prompt
  end,       // end the program with `status` (the window closed: 0; a signal: 128 + its number)
  runAgain,  // after the end: run the program again
  notice,    // the toolkit's own news (a dropped file taken or not): `text`, shown as a notice
};

// One thing the toolkit's input brought.
struct Event {
  enum class Kind {
    key,      // a key the user typed: `key`
    pointer,  // the pointer moved over the picture to `point` (screen pixels)
    inside,   // the pointer came over the output (`inside`) or left it
    buttons,  // the mouse's buttons are `buttons` (platform::kLeftButton, kRightButton); `press`: one went down
    output,   // the output is now `width` x `height` pixels, shown with `scaling`
    command,  // `command`
  };
  Kind kind = Kind::key;
  platform::PcKey key{};
  ScreenPoint point{};
  bool inside = false;
  int buttons = 0;
  bool press = false;
  int width = 0, height = 0;
  Scaling scaling = Scaling::integer;
  Command command = Command::notice;
  int status = 0;
  std::string text;

  static Event typed(const platform::PcKey& key) {
    Event e;
    e.key = key;
    return e;
  }
  static Event pointerAt(ScreenPoint point) {
    Event e;
    e.kind = Kind::pointer;
    e.point = point;
    return e;
  }
  static Event pointerInside(bool inside) {
    Event e;
    e.kind = Kind::inside;
    e.inside = inside;
    return e;
  }
  static Event buttonsAre(int buttons, bool press) {
    Event e;
    e.kind = Kind::buttons;
    e.buttons = buttons;
    e.press = press;
    return e;
  }
  static Event outputOf(int width, int height, Scaling scaling) {
    Event e;
    e.kind = Kind::output;
    e.width = width;
    e.height = height;
    e.scaling = scaling;
    return e;
  }
  static Event commanded(Command command, int status = 0, std::string text = {}) {
    Event e;
    e.kind = Kind::command;
    e.command = command;
    e.status = status;
    e.text = std::move(text);
    return e;
  }
};

// What wait hands back: the events that came, and whether the time came
// (or, waiting for a frame, the toolkit's own next frame).
struct Woken {
  std::vector<Event> events;
  bool timeCame = false;
};

// A frame to show, valid during the call.
struct Presented {
  const platform::Frame& frame;
  const std::array<platform::Rgb, 16>& colours;
  // The rows that differ from the frame presented before (every row when
  // `whole`); the toolkit may draw only these.
  const std::vector<RowBand>& changed;
  // The columns [first, end) of those rows from the first that differs to
  // the last (all when `whole`).
  std::pair<int, int> columns;
  // Nothing the toolkit holds may be kept: the first frame, new colours or
  // a new size, or an output to draw again (Command::redraw, Event::output).
  bool whole;
  // Where the picture goes in the output the toolkit last told (Event::output).
  Placement placement;
  // The pointer the program shows, where the user's is over the output (for
  // a toolkit that draws it over the picture); and whether the program
  // shows one at all (for a toolkit whose own pointer stands for it).
  std::optional<ScreenPoint> pointer;
  bool pointerShown;
};

// The host's state as a toolkit shows it (a window's title, a page's
// state, guidance and live region).
struct HostState {
  Waiting waiting = Waiting::running;
  // The host waits for the user at a key wait (the frame of the wait is
  // shown); false while the program runs.
  bool waitingForUser = false;
  int keyWaits = 0;                // key waits begun so far
  uint64_t keyWaitStartedAt = 0;   // on the toolkit's clock, when the last one began
  std::string screenText;          // the screen's text lines at the last key wait, each ended by '\n' (blank ones left out)
  std::string notice;              // a notice shown for a while ("saved screenshots/taluko-0001.png"), or ""
  uint64_t notices = 0;            // notices given so far: a new one when it grows
  std::string errorReport;         // a run-time error's report, as standard error has it, until the next key
  bool turning = false;
  int direction = 1;
  int framesPerStep = 1;
  uint64_t steps = 0;              // steps the turntable typed
  bool ended = false;
  int exitStatus = 0;
  bool operator==(const HostState&) const = default;
};

// Where save put the bytes: `name` as the user knows it (empty when no name
// could be had) and `error` the reason it failed ("" when saved).
struct Saved {
  std::string name;
  std::string error;
};

class Toolkit {
 public:
  virtual ~Toolkit() = default;

  // Microseconds since the toolkit's clock started; never goes backwards.
  virtual uint64_t now() = 0;

  // Waits until `until` (kForever: no time limit; a time past: not at all)
  // or until input comes, whichever is first, and hands back the input.
  // With `frame`, `until` is when the next frame is due, and a toolkit with
  // frames of its own (the browser's animation frames) may wait for its
  // next one instead.
  virtual Woken wait(uint64_t until, bool frame) = 0;

  virtual void present(const Presented& presented) = 0;

  virtual void show(const HostState& status) = 0;

  // Keeps `bytes` under a name like `suggested` ("taluko.png": the first
  // free taluko-0001.png, ... where the toolkit keeps such files).
  virtual Saved save(std::string_view suggested, std::string_view bytes) = 0;
};

}  // namespace host
