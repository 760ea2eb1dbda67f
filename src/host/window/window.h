// The window host: the emulated PC shown and driven in an SDL2 desktop window.
//
// openWindow makes the window titled "Taluko"; runInWindow runs the program
// on it (keys, mouse, frames, the clock in real time) and returns the exit
// status; closeWindow puts it away. Callers may rely on:
// - The picture is the display as the PC shows it: mode 12 as 640 x 480
//   through the DAC from the display start, the text mode's 640 x 400 at the
//   same 4:3 shape; integer scaling, nearest-neighbour, letterboxed.
// - A frame is presented only when the display's change count or the
//   pointer moved, or the window needs redrawing, at most at the display's
//   refresh; a wait keeps its absolute deadline. An empty key poll that
//   follows no change blocks in SDL until input arrives or the next deadline
//   of the host's own (the title's confirmation): nothing polls at a fixed
//   rate while the program waits for a key.
// - Closing the window ends the program with status 0, SIGINT with 130
//   (SIGTERM 143); open files are closed on every way out.
// - F9 starts the turntable at a view's key wait and stops it again
//   (turntable.h): the host types the next angle at each view, one step a
//   refresh, and presents only the views; Left, Right, Up and Down steer it.
// - F11 and Alt+Enter toggle fullscreen, F12 and PrintScreen save a snapshot
//   into screenshots/ of the options' folder, confirmed in the window's title
//   for two seconds; these keys never reach the program.
// - The window is never smaller than 640 x 480.
// - What fails: openWindow returns false with SDL's reason when there is no
//   display; a snapshot that cannot be written is reported in the title and
//   on standard error, and the program goes on.
// The rules it shares with the page (the key feed, the frames, the viewport
// arithmetic) are the host kit's (host/kit/kit.h); the key mapping (keys.h)
// lives in a file of its own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace host {

struct WindowOptions {
  bool fullscreen = false;
  int scale = 0;  // the window as this multiple of 640 x 480; 0: the largest of 1 and 2 that fits
  std::filesystem::path snapshotFolder = ".";  // screenshots/ goes in here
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

// Whether the run ended because the window was closed or a signal came.
bool endedFromOutside();

void closeWindow();

// Figures the benchmarks read (from any thread). openWindow returns once the first frame is
// shown; a frame is presented only when the display's change count or the
// pointer moved, or the window needs redrawing.
struct WindowStats {
  uint64_t framesPresented;
  uint64_t turntableSteps;  // steps the turntable typed
};
WindowStats windowStats();

}  // namespace host
