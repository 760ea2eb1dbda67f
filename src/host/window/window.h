// The window host: the emulated PC shown and driven in an SDL2 desktop window.
//
// openWindow makes the window titled "Taluko"; runInWindow runs the program
// on it (keys, mouse, frames, the clock in real time) and returns the exit
// status; closeWindow puts it away. Callers may rely on:
// - The picture is the display as the PC shows it: mode 12 as 640 x 480
//   through the DAC from the display start, the text mode's 640 x 400 at the
//   same 4:3 shape; integer scaling, nearest-neighbour, letterboxed, or
//   sharp: each output pixel the picture's mean over its area (picture.h).
// - A frame is presented only when the display's change count or the
//   pointer moved, or the window needs redrawing, at most at the display's
//   refresh (a key wait's first frame at once); a wait keeps its absolute
//   deadline. An empty key poll blocks in SDL until input arrives or the
//   next deadline of the host's own (the end of a notice in the title):
//   nothing polls at a fixed rate while the program waits for a key.
// - Closing the window ends the program with status 0, SIGINT with 130
//   (SIGTERM 143), caught from the start of openWindow; open files are
//   closed on every way out. A signal wakes the event loop through a pipe,
//   never through X, and an X error is reported and outlived (signals.h).
// - F9 starts the turntable at a view's key wait and stops it again
//   (turntable.h): the host types the next angle at each view, one step a
//   refresh, and presents only the views; Left, Right, Up and Down steer it.
//   While it turns the title says its direction and speed.
// - Notices are drawn over the picture, outside the program's screen, in
//   full screen too (notice.h), and given in the title: a snapshot saved or
//   refused for two seconds, a dropped surface taken or refused and the
//   window's own warnings for five, a clip as the kit tells it.
// - After a run-time error the notice and the title give its report as
//   standard error has it, the message with its reason (the file and
//   folder of "File not found", what is wrong with a damaged file), until
//   the key; the screen keeps the program's own message.
// - F11 and Alt+Enter toggle fullscreen, F12 and PrintScreen save a snapshot
//   into the options' folder, confirmed by the notice and the title for
//   two seconds; Shift+F12 and Shift+PrintScreen start a clip of the window
//   (a GIF, the kit's clip_recorder.h), Shift+F12 again stops it: while it
//   records the notice and the title say "● N s", then where the clip was
//   saved, beside the snapshots, named as they are but ending in .gif; these
//   keys never reach the program.
// - A file dropped on the window is handed to the options' useSurface; the
//   notice and the title say for five seconds whether it was taken, or why
//   not.
// - The window is never smaller than 640 x 480, and opens no larger than
//   the usable area with the window manager's frame (window_size.h).
// - What fails: openWindow returns false with SDL's reason when there is no
//   display; a snapshot that cannot be written is reported in the notice,
//   the title and on standard error, and the program goes on.
// The protocol is the host kit's interactive host (host/kit/interactive.h);
// this file fills its toolkit seam with SDL: events, the clock, the
// renderer, fullscreen, files, the title. The key mapping (keys.h) and the
// picture's texture (picture.h) live in files of their own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "host/window/settings.h"

namespace host {

struct WindowOptions {
  bool fullscreen = false;
  // The window as this multiple of 640 x 480, at most what fits the screen's
  // usable area (a note on standard error when that is less); 0: `size`.
  int scale = 0;
  // The window's size kept from the last run, within the usable area; none:
  // the largest of 1x and 2x that fits.
  std::optional<int> width, height;
  ScalingChoice scaling = ScalingChoice::automatic;
  // Else SDL's accelerated renderer with vsync, where there is one (OpenGL
  // that the processor draws does not count).
  bool softwareRenderer = false;
  std::filesystem::path snapshotFolder = "screenshots";  // created at the first snapshot
  std::filesystem::path startFolder = ".";  // the title names snapshots from here when they lie inside
  // Takes a surface file dropped on the window for the next view; false with
  // why not, as a phrase after the file's name ("is not text"). None: drops
  // are refused.
  std::function<bool(const std::filesystem::path& file, std::string& why)> useSurface;
};

// Opens the window. Returns false with the reason in `error` when there is
// no display to open it on.
bool openWindow(const WindowOptions& options, std::string& error);

// Runs `program` on the window host from the machine's power-on state, with
// a 2-button mouse driver and the real time of day; a run-time error is shown
// with "Press any key" until a key or the window's close. Returns the exit
// status (0, 1 after a run-time error, 130 after SIGINT).
int runInWindow(const std::function<void()>& program);

// After runInWindow: keeps the screen the program left in view until a key,
// a mouse click, the window's close or a signal. Returns at once when the
// window was closed, a signal came, or a run-time error was already shown
// until a key.
void holdFinalScreen();

// The settings to keep for the next run, as the window was before it closed
// (its size is the windowed one, also when it closed in fullscreen).
WindowSettings windowSettings();

// Whether the run ended because the window was closed or a signal came.
bool endedFromOutside();

void closeWindow();

// Shows `text` over the picture (and in the title) for five seconds, as the
// window's own notices are: a warning the user should see.
void noticeInWindow(const std::string& text);

// The turntable's state as the title shows it while it turns:
// "turntable: ◀, 1 step a frame" (◀ backward, ▶ forward; "1 step every 4
// frames" slower).
std::string turntableState(int direction, int framesPerStep);

// Figures the benchmarks read (from any thread). openWindow returns once the first frame is
// shown; a frame is presented only when the display's change count or the
// pointer moved, or the window needs redrawing.
struct WindowStats {
  uint64_t framesPresented;
  uint64_t turntableSteps;  // steps the turntable typed
  uint64_t rowsConverted;   // frame rows converted and uploaded into the texture
};
WindowStats windowStats();

}  // namespace host
