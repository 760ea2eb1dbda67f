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
// The arithmetic and key tables below are pure and need no window.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// ---- Scaling and letterbox ---------------------------------------------------

// Every mode is shown at the shape of a 640 x 480 picture.
inline constexpr int kDisplayWidth = 640;
inline constexpr int kDisplayHeight = 480;

struct Viewport {
  int x, y, width, height;  // in output pixels
  int scale;                // the integer multiple, or 0 when not even 1x fits
};

// The scale of the first window: the largest integer multiple of 640 x 480
// that fits the desktop's usable area, at most maxScale, at least 1.
int firstWindowScale(int desktopWidth, int desktopHeight, int maxScale);

// Where the picture goes in an output of width x height: the largest integer
// multiple that fits, centred, black bars around it. An output smaller than
// 640 x 480 gets the largest 4:3 rectangle that fits (scale 0).
Viewport letterbox(int outputWidth, int outputHeight);

struct ScreenPoint {
  int x, y;  // emulated pixels, 0..639 and 0..479
};
// The emulated pixel under output pixel (x, y); outside the viewport the
// nearest edge pixel.
ScreenPoint outputToScreen(const Viewport& viewport, int x, int y);

// ---- Keys --------------------------------------------------------------------

// A key as the keyboard buffer holds it: the character byte and the PC scan
// code; character 0 marks an extended key, which reaches the program as 0 and
// the scan code.
struct PcKey {
  uint8_t character;
  uint8_t scanCode;
  bool operator==(const PcKey&) const = default;
};

// A key press (SDL_Keycode and SDL_Keymod) as the PC delivers it: Enter 0Dh,
// Backspace 08h, Esc 1Bh, Tab 09h, Ctrl+letter 01h..1Ah; arrows, F1..F10
// (with Shift, Ctrl or Alt their own codes), Home, End, PgUp, PgDn, Ins, Del
// (also on the keypad with Num Lock off), Shift+Tab as extended keys.
// Printable keys give nothing here: they come as text.
std::optional<PcKey> pcKeyForKeyDown(int32_t keycode, uint16_t modifiers);

// Typed text (UTF-8) as code page 437 bytes; characters the code page lacks
// are dropped.
std::vector<PcKey> pcKeysForText(std::string_view utf8);

// The keys the window keeps for itself.
enum class HostCommand { none, toggleFullscreen, saveSnapshot };
HostCommand hostCommandFor(int32_t keycode, uint16_t modifiers);

// ---- Output --------------------------------------------------------------------

// The first free name screenshots/taluko-NNNN.png (from 0001) in `folder`.
std::filesystem::path nextSnapshotPath(const std::filesystem::path& folder);

// The text screen as terminal lines, trailing blank lines removed. With
// colours, the text mode's attributes as ANSI colour codes (attribute 07h as
// the terminal's own colours); without, plain UTF-8.
std::string textScreenForTerminal(bool colours);

// ---- The window ----------------------------------------------------------------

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
// shown; a frame is presented only when the picture changed.
struct WindowStats {
  uint64_t framesPresented;
};
WindowStats windowStats();

}  // namespace platform
