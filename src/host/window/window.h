// The window host: the emulated PC shown and driven in an SDL2 desktop window.
//
// openWindow makes the window titled "Taluko"; runInWindow runs the program
// on it (keys, mouse, frames, the clock in real time) and returns the exit
// status; closeWindow puts it away. Callers may rely on:
// - The picture is the display as the PC shows it: mode 12 as 640 x 480
//   through the DAC from the display start, the text mode's 640 x 400 at the
//   same 4:3 shape; integer scaling, nearest-neighbour, letterboxed.
// - Frames are presented at the display's refresh whenever the program waits
//   or polls; a wait keeps its absolute deadline; an empty key poll sleeps
//   until the next input event or frame.
// - Closing the window ends the program with status 0, SIGINT with 130
//   (SIGTERM 143); open files are closed on every way out.
// - F11 and Alt+Enter toggle fullscreen, F12 and PrintScreen save a snapshot
//   into screenshots/; these keys never reach the program.
// - What fails: openWindow returns false with SDL's reason when there is no
//   display; a snapshot that cannot be written is reported on standard
//   error and the program goes on.
// The viewport arithmetic (viewport.h) and the key mapping (keys.h) live in
// files of their own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace host {

// The first free name screenshots/taluko-NNNN.png (from 0001) in `folder`.
std::filesystem::path nextSnapshotPath(const std::filesystem::path& folder);

// Opens the window at the first window scale. Returns false with the reason
// in `error` when there is no display to open it on.
bool openWindow(std::string& error);

// Runs `program` on the window host from the machine's power-on state, with
// a 2-button mouse driver and the real time of day; a run-time error is shown
// with "Press any key" until a key or the window's close. Returns the exit
// status (0, 1 after a run-time error, 130 after SIGINT).
int runInWindow(const std::function<void()>& program);

void closeWindow();

// Figures the benchmarks read. openWindow returns once the first frame is
// shown; a frame is presented only when the display's change count or the
// pointer moved, or the window needs redrawing.
struct WindowStats {
  uint64_t framesPresented;
};
WindowStats windowStats();

}  // namespace host
