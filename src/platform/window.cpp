/*
 * Shows the emulated PC's screen in an SDL window and feeds SDL input back to the machine as PC
 * keys, mouse positions and buttons. openWindow must succeed first, then runInWindow attaches the
 * shared WindowHost and runs the program, and closeWindow tears SDL down. While the program runs,
 * the machine calls the host's waiting and polling methods; these take events, throw ProgramEnd if
 * a signal or a window close came in, and present a frame when one is due. A frame is compared
 * with the last one shown and skipped if nothing visible changed. The free functions at the top
 * hold the scaling, key and text conversions and need no open window.
 */
#include "platform/window.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "platform/cp437.h"
#include "platform/error.h"
#include "platform/headless.h"
#include "platform/host.h"
#include "platform/internal.h"
#include "platform/keyboard.h"
#include "platform/pc.h"
#include "platform/png.h"
#include "platform/screen.h"

// SDL keeps its D-Bus connection until the process ends, by design; a leak
// checker (the sanitizer builds) is told so. Other builds never call this.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
// Keeps the leak checker from printing a list of the suppressions it matched, so standard error
// carries only the program's own output.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

namespace platform {

// ---- Scaling and letterbox ---------------------------------------------------

int firstWindowScale(int desktopWidth, int desktopHeight, int maxScale) {
  // The tighter of the two directions decides. A usable area of 1920 x 1040 gives min(3, 2) = 2.
  const int fits = std::min(desktopWidth / kDisplayWidth, desktopHeight / kDisplayHeight);
  // A desktop smaller than the display gives 0 fits, which is raised to 1, so the result is at
  // least 1 even if the window then overhangs the desktop.
  return std::max(1, std::min(fits, maxScale));
}

// Centres the display in the output at the largest whole scale. For 1920 x 1080 the scale is 2,
// the picture 1280 x 960 and the offset (320, 60). A scale of 0 in the result tells that the
// picture was shrunk below 1x.
Viewport letterbox(int outputWidth, int outputHeight) {
  // A minimised window can report an output of 0 x 0. Raising both sides to 1 keeps the results
  // positive.
  outputWidth = std::max(outputWidth, 1);
  outputHeight = std::max(outputHeight, 1);
  const int scale = std::min(outputWidth / kDisplayWidth, outputHeight / kDisplayHeight);
  int width = kDisplayWidth * scale;
  int height = kDisplayHeight * scale;
  if (scale == 0) {
    // Too small for 1x: the largest 4:3 rectangle, in whole output pixels.
    width = std::min(outputWidth, outputHeight * 4 / 3);
    // For 500 x 300 the width is min(500, 400) = 400 and the height min(300, 300) = 300, placed at
    // (50, 0).
    height = std::min(outputHeight, width * 3 / 4);
    // The integer divisions can round a very thin output down to 0. outputToScreen divides by
    // these two values, so they must stay at least 1.
    width = std::max(width, 1);
    height = std::max(height, 1);
  }
  return Viewport{(outputWidth - width) / 2, (outputHeight - height) / 2, width, height, scale};
}

// The inverse of the letterbox mapping. With the viewport (320, 60, 1280, 960), output x 960
// becomes (960 - 320) * 640 / 1280 = 320. The viewport's width and height must not be 0, which
// letterbox ensures.
ScreenPoint outputToScreen(const Viewport& viewport, int x, int y) {
  // Widened to 64 bits before the subtraction and multiplication, so extreme coordinates cannot
  // overflow.
  const int64_t sx = (static_cast<int64_t>(x) - viewport.x) * kDisplayWidth / viewport.width;
  const int64_t sy = (static_cast<int64_t>(y) - viewport.y) * kDisplayHeight / viewport.height;
  // Points on the black bars land on the nearest edge of the screen instead of outside it.
  return ScreenPoint{static_cast<int>(std::clamp<int64_t>(sx, 0, kDisplayWidth - 1)),
                     static_cast<int>(std::clamp<int64_t>(sy, 0, kDisplayHeight - 1))};
}

// ---- Keys --------------------------------------------------------------------

namespace {

struct ExtendedKey {
  SDL_Keycode keycode;
  uint8_t scanCode;
};

// The gray keys and their keypad twins (Num Lock off), as the BIOS reports
// them: 0 and the scan code.
constexpr std::array kExtendedKeys = {
    ExtendedKey{SDLK_UP, 0x48},       ExtendedKey{SDLK_DOWN, 0x50},     ExtendedKey{SDLK_LEFT, 0x4B},
    ExtendedKey{SDLK_RIGHT, 0x4D},    ExtendedKey{SDLK_HOME, 0x47},     ExtendedKey{SDLK_END, 0x4F},
    ExtendedKey{SDLK_PAGEUP, 0x49},   ExtendedKey{SDLK_PAGEDOWN, 0x51}, ExtendedKey{SDLK_INSERT, 0x52},
    ExtendedKey{SDLK_DELETE, 0x53},
};
// Kept apart from the gray keys because pcKeyForKeyDown consults this table only while Num Lock is
// off. With it on, the keypad's digits arrive as text events.
constexpr std::array kKeypadKeys = {
    ExtendedKey{SDLK_KP_8, 0x48}, ExtendedKey{SDLK_KP_2, 0x50}, ExtendedKey{SDLK_KP_4, 0x4B},
    ExtendedKey{SDLK_KP_6, 0x4D}, ExtendedKey{SDLK_KP_7, 0x47}, ExtendedKey{SDLK_KP_1, 0x4F},
    ExtendedKey{SDLK_KP_9, 0x49}, ExtendedKey{SDLK_KP_3, 0x51}, ExtendedKey{SDLK_KP_0, 0x52},
    ExtendedKey{SDLK_KP_PERIOD, 0x53},
};

// F1..F10: 3Bh..44h plain, 54h.. with Shift, 5Eh.. with Ctrl, 68h.. with Alt.
std::optional<PcKey> functionKey(SDL_Keycode keycode, uint16_t modifiers) {
  // SDL numbers F1 to F10 consecutively, so a range check and a subtraction are enough. F11 and
  // F12 fall outside and give nothing.
  if (keycode < SDLK_F1 || keycode > SDLK_F10) return std::nullopt;
  const int n = keycode - SDLK_F1;
  int base = 0x3B;
  // With several modifiers held, Alt wins over Ctrl and Ctrl over Shift. Shift+F3 gives 54h + 2 =
  // 56h.
  if (modifiers & KMOD_ALT) {
    base = 0x68;
  } else if (modifiers & KMOD_CTRL) {
    base = 0x5E;
  } else if (modifiers & KMOD_SHIFT) {
    base = 0x54;
  }
  return PcKey{0, static_cast<uint8_t>(base + n)};
}

}  // namespace

// Translates only the keys that SDL does not deliver as text, plus Ctrl with a letter. Plain
// letters and digits give nullopt here and reach the program through pcKeysForText; returning them
// from both places would enter each character twice.
std::optional<PcKey> pcKeyForKeyDown(int32_t keycode, uint16_t modifiers) {
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  const bool alt = (modifiers & KMOD_ALT) != 0;
  switch (keycode) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return PcKey{static_cast<uint8_t>(ctrl ? 0x0A : 0x0D), 0x1C};
    case SDLK_BACKSPACE:
      return PcKey{static_cast<uint8_t>(ctrl ? 0x7F : 0x08), 0x0E};
    case SDLK_ESCAPE:
      return PcKey{0x1B, 0x01};
    case SDLK_TAB:
      // Shift+Tab has no character of its own: it is reported as 0 and Tab's scan code, like an
      // extended key.
      if (modifiers & KMOD_SHIFT) return PcKey{0, 0x0F};
      return PcKey{0x09, 0x0F};
    default:
      break;
  }
  for (const ExtendedKey& key : kExtendedKeys) {
    if (key.keycode == keycode) return PcKey{0, key.scanCode};
  }
  // Num Lock must be off for the keypad to act as cursor keys.
  if (!(modifiers & KMOD_NUM)) {
    for (const ExtendedKey& key : kKeypadKeys) {
      if (key.keycode == keycode) return PcKey{0, key.scanCode};
    }
  }
  if (auto key = functionKey(keycode, modifiers)) return key;
  // Ctrl+A to Ctrl+Z become the characters 1 to 26 with the letter's own scan code, so Ctrl+C is
  // 3. With Alt held as well, no key results.
  if (ctrl && !alt && keycode >= SDLK_a && keycode <= SDLK_z) {
    const auto letter = static_cast<uint8_t>(keycode - SDLK_a);
    return PcKey{static_cast<uint8_t>(letter + 1), scanCodeFor(static_cast<uint8_t>('a' + letter))};
  }
  return std::nullopt;
}

// Converts one text event, which may hold several characters, in order. Characters that code page
// 437 lacks are dropped without a substitute.
std::vector<PcKey> pcKeysForText(std::string_view utf8) {
  std::vector<PcKey> keys;
  size_t pos = 0;
  while (pos < utf8.size()) {
    // nextUtf8 moves pos past the character it decodes, and that is what ends this loop.
    const char32_t c = nextUtf8(utf8, pos);
    // Control characters come as key presses, never as text.
    if (c < 0x20 || c == 0x7F) continue;
    if (auto byte = unicodeToCp437(c)) keys.push_back(PcKey{*byte, scanCodeFor(*byte)});
  }
  return keys;
}

// Picks out the keys that the window keeps for itself. handleKey asks here before it translates a
// key, so Alt+Enter toggles fullscreen and does not reach the program as Enter.
HostCommand hostCommandFor(int32_t keycode, uint16_t modifiers) {
  if (keycode == SDLK_F11) return HostCommand::toggleFullscreen;
  if ((keycode == SDLK_RETURN || keycode == SDLK_KP_ENTER) && (modifiers & KMOD_ALT)) {
    return HostCommand::toggleFullscreen;
  }
  if (keycode == SDLK_F12 || keycode == SDLK_PRINTSCREEN) return HostCommand::saveSnapshot;
  return HostCommand::none;
}

// ---- Output --------------------------------------------------------------------

std::filesystem::path nextSnapshotPath(const std::filesystem::path& folder) {
  // Takes the lowest free number, so a deleted picture's number is used again. A screenshots
  // folder that does not exist yet counts as free and gives taluko-0001.png. The file is not
  // created here, so the name is not reserved.
  for (int n = 1;; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "taluko-%04d.png", n);
    std::filesystem::path path = folder / "screenshots" / name;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec) && !ec) return path;
  }
}

namespace {

// The text mode's colours 0..7 in ANSI order (CGA: black, blue, green, cyan,
// red, magenta, brown, light gray).
constexpr std::array<int, 8> kAnsiColour = {0, 4, 2, 6, 1, 5, 3, 7};
// Light gray on black. It is sent as a plain reset, so ordinary text appears in the terminal's own
// colours.
constexpr uint8_t kPlainAttribute = 0x07;

// Attribute 1Fh has foreground 15 and background 1: 90 + 7 = 97 and 40 + 4 = 44, so the sequence
// carries "0;97;44". The leading 0 clears whatever the previous sequence set.
std::string ansiAttribute(uint8_t attribute) {
  if (attribute == kPlainAttribute) return "\x1b[0m";
  const int foreground = attribute & 0x0F;
  // Only three bits select the background; the attribute's top bit is left out of the output.
  const int background = (attribute >> 4) & 7;
  const int fg = (foreground < 8 ? 30 : 90) + kAnsiColour[foreground & 7];
  const int bg = 40 + kAnsiColour[background];
  return "\x1b[0;" + std::to_string(fg) + ";" + std::to_string(bg) + "m";
}

// Tells whether a cell shows nothing, so that it can be trimmed from a line's end. A space on a
// coloured background is visible and therefore counts as not blank.
bool blankCell(int row, int column) {
  const uint8_t character = textCellCharacter(row, column);
  const uint8_t background = (textCellAttribute(row, column) >> 4) & 7;
  return (character == ' ' || character == 0 || character == 0xFF) && background == 0;
}

std::vector<std::string> colouredTextLines() {
  std::vector<std::string> lines;
  for (int row = 0; row < kTextRows; ++row) {
    int end = kTextColumns;
    while (end > 0 && blankCell(row, end - 1)) --end;
    std::string line;
    // The line starts from the terminal's default state, so a sequence is written only where the
    // attribute changes and plain text gets none.
    int current = kPlainAttribute;
    for (int column = 0; column < end; ++column) {
      const uint8_t attribute = textCellAttribute(row, column);
      if (attribute != current) {
        line += ansiAttribute(attribute);
        current = attribute;
      }
      appendUtf8(line, cp437ToUnicode(textCellCharacter(row, column)));
    }
    // Each line ends in the default state. Otherwise its colours would run on into the next line,
    // which assumes the plain attribute at its start.
    if (current != kPlainAttribute) line += "\x1b[0m";
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

std::string textScreenForTerminal(bool colours) {
  // Colours belong to the text mode's cells; the graphics screen's text goes
  // out plain.
  std::vector<std::string> lines = colours && screenMode() == 0 ? colouredTextLines() : textLines();
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  // Trailing empty lines are gone by now while those between text remain, so a blank screen gives
  // an empty string with no newline.
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// ---- The window ----------------------------------------------------------------

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kTitle = "Taluko";
// Limits only the window's first size; the user can enlarge it further, and letterbox has no such
// limit.
constexpr int kMaxFirstScale = 2;
// Matches the two bits that takeButtons reports.
constexpr int kMouseButtons = 2;

// The pointer the host draws while the program shows it: X outline, . fill.
constexpr std::array<std::string_view, 16> kArrow = {
    "X          ", "XX         ", "X.X        ", "X..X       ", "X...X      ", "X....X     ",
    "X.....X    ", "X......X   ", "X.......X  ", "X........X ", "X.....XXXXX", "X..X..X    ",
    "X.X X..X   ", "XX  X..X   ", "     X..X  ", "      XX   ",
};

constexpr std::string_view kPressAnyKey = "Press any key";

// The signal that asks the program to end (SIGINT, SIGTERM), or 0.
std::atomic<int> caughtSignal{0};

uint64_t localTimeOfDayMicros() {
  // Seconds and microseconds come from one reading of the clock, so they cannot straddle a second.
  // 01:02:03.5 gives 3,723,500,000.
  const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  const std::time_t seconds = std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch).count();
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count() % 1000000;
  return (static_cast<uint64_t>(local.tm_hour) * 3600 + static_cast<uint64_t>(local.tm_min) * 60 +
          static_cast<uint64_t>(local.tm_sec)) * 1000000 + static_cast<uint64_t>(micros);
}

// Only records the signal, since a handler may do very little and must not throw. endIfAsked turns
// the number into ProgramEnd later, on the normal path of control.
extern "C" void onSignal(int signal) { caughtSignal = signal; }

// What decides the picture, to skip presenting the same again: cheaper to
// take and compare than the frame itself, so a key wait costs next to
// nothing. In mode 12 all of video memory, in mode 0 the text cells.
struct Shown {
  // No real screen mode has this value; it marks a picture that has not been taken yet.
  int16_t mode = -1;
  uint16_t start = 0;
  std::array<DacColour, 16> colours{};
  bool pointer = false;
  int pointerX = 0, pointerY = 0;
  std::vector<uint8_t> memory;  // compared in place, copied only on a change

  // Compares all but the memory, which sameMemory checks afterwards at greater cost. The position
  // of a hidden pointer is ignored, so moving the mouse then causes no redraw.
  bool sameSettings(const Shown& other) const {
    if (mode != other.mode || start != other.start || pointer != other.pointer) return false;
    if (pointer && (pointerX != other.pointerX || pointerY != other.pointerY)) return false;
    for (size_t i = 0; i < colours.size(); ++i) {
      const DacColour a = colours[i], b = other.colours[i];
      if (a.red != b.red || a.green != b.green || a.blue != b.blue) return false;
    }
    return true;
  }
};

// The text cells as (character, attribute) bytes.
void takeTextCells(std::vector<uint8_t>& cells) {
  // After the first call the size stays the same, so a reused buffer is not allocated again.
  cells.resize(static_cast<size_t>(kTextRows) * kTextColumns * 2);
  size_t i = 0;
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      cells[i++] = textCellCharacter(row, column);
      cells[i++] = textCellAttribute(row, column);
    }
  }
}

// Host calls, event handling and drawing share one thread here: the window answers only while the
// program is inside one of these methods. Times are microseconds since open.
class WindowHost : public Host {
 public:
  uint64_t now() override { return micros(Clock::now()); }

  void sleepUntil(uint64_t deadline) override {
    // Each round handles input, draws a frame if due, then waits for the deadline or the next
    // frame, whichever is sooner. An event can end the wait early, so the times are worked out
    // afresh every round.
    for (;;) {
      takeEvents(0);
      endIfAsked();
      uint64_t t = now();
      if (t >= deadline) return;
      if (t >= nextFrameAt_) presentFrame();
      // Drawing takes time, so the clock is read again. Without this the deadline could pass
      // unnoticed, and the unsigned subtraction below would start from a stale time.
      t = now();
      if (t >= deadline) return;
      const uint64_t wake = std::min(deadline, nextFrameAt_);
      if (wake <= t) continue;
      // Sleep in events to the last millisecond, then precisely.
      if (wake - t > 1500) {
        // Waits one millisecond less than the whole milliseconds left: 16,000 µs gives a wait of
        // 15 ms, and the remainder goes to the precise sleep.
        takeEvents(static_cast<int>((wake - t) / 1000) - 1);
      } else {
        std::this_thread::sleep_for(std::chrono::microseconds(wake - t));
      }
    }
  }

  void keyboardEmpty() override {
    takeEvents(0);
    endIfAsked();
    // A key that has just arrived must reach the program at once, not after a frame's wait.
    if (!keyBufferEmpty()) return;
    uint64_t t = now();
    if (t >= nextFrameAt_) presentFrame();
    t = now();
    // Rounded up to whole milliseconds: 200 µs left gives 1 ms. Rounding down would give 0 and
    // keep the processor busy until the frame is due. The method may return without a key once
    // this wait is over.
    const int timeout = nextFrameAt_ > t ? static_cast<int>((nextFrameAt_ - t + 999) / 1000) : 0;
    takeEvents(timeout);
    endIfAsked();
  }

  void poll() override {
    takeEvents(0);
    endIfAsked();
    if (now() >= nextFrameAt_) presentFrame();
  }

  // Forces the next due frame to be drawn even if the comparison finds nothing changed.
  void modeChanged() override { dirty_ = true; }

  // A run-time error: the message is on the screen; show it until a key, the
  // window's close or Ctrl+C.
  void showError() {
    dirty_ = true;
    // Keys pressed while the program ran have set this flag; without clearing it, the message
    // could vanish at once.
    keyPressed_ = false;
    // Tests the flags itself instead of calling endIfAsked, so no ProgramEnd is thrown from here.
    while (!keyPressed_ && !closeAsked_ && caughtSignal == 0) {
      presentFrame();
      takeEvents(static_cast<int>(framePeriod_ / 1000) + 1);
    }
  }

  bool open(std::string& error) {
    // now() counts from this moment, and presentFrame at the end of open already relies on it.
    started_ = Clock::now();
    // Otherwise SDL would catch SIGINT and SIGTERM and turn them into a quit event, and the exit
    // code would be 0 instead of 128 plus the signal. Hints like this one have to be set before
    // SDL_Init.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // One 640 x 480 picture scaled by whole pixels needs no GPU, and setting
    // one up (and the framebuffer behind it) takes longer than the start-up
    // may; SDL_RENDER_DRIVER still chooses another.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (std::getenv("SDL_VIDEODRIVER") == nullptr) {
      // The drivers of a real display only; without a runtime folder the
      // Wayland library would only complain on standard error.
      SDL_SetHint(SDL_HINT_VIDEODRIVER, std::getenv("XDG_RUNTIME_DIR") ? "x11,wayland,KMSDRM" : "x11,KMSDRM");
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      error = SDL_GetError();
      return false;
    }
    SDL_Rect usable{0, 0, kDisplayWidth, kDisplayHeight};
    // The usable bounds leave out task bars and panels. Where they cannot be had, the whole
    // display serves instead.
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
    const int scale = firstWindowScale(usable.w, usable.h, kMaxFirstScale);
    window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kDisplayWidth * scale,
                               kDisplayHeight * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_ != nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    // The renderer is also null when the window failed, so one test covers both cases. The error
    // text is fetched before close, whose SDL calls could replace it.
    if (renderer_ == nullptr) {
      error = SDL_GetError();
      close();
      return false;
    }
    SDL_SetWindowMinimumSize(window_, kDisplayWidth / 4, kDisplayHeight / 4);
    SDL_DisplayMode mode;
    if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0) {
      // A 60 Hz display gives 16,666 µs. If the rate is unknown, the default of 60 frames a second
      // stays.
      framePeriod_ = 1000000 / static_cast<uint64_t>(mode.refresh_rate);
    }
    // Makes SDL send the text events from which handle takes ordinary characters.
    SDL_StartTextInput();
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    presentFrame();
    return true;
  }

  // Destroys in order of dependence: the texture belongs to the renderer and the renderer to the
  // window. It also cleans up after an open that failed halfway, hence the null checks. Once the
  // signals have their default action back, Ctrl+C ends the process directly.
  void close() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    SDL_Quit();
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
  }

  WindowStats stats() const { return WindowStats{framesPresented_}; }

 private:
  uint64_t micros(Clock::time_point t) const {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(t - started_).count());
  }

  // Leaves the running program by an exception thrown from inside its host call. A signal takes
  // precedence over a close, and neither flag is cleared, so a later call throws again.
  void endIfAsked() {
    // As a shell reports a process a signal ended: 130 for Ctrl+C.
    if (caughtSignal != 0) throw ProgramEnd{128 + caughtSignal};
    if (closeAsked_) throw ProgramEnd{0};
  }

  // Handles the events waiting, first waiting up to timeoutMs for one.
  void takeEvents(int timeoutMs) {
    SDL_Event event;
    // After a successful wait the first event is handled here and the rest of the queue is drained
    // below. A timeout of 0 or less only drains.
    if (timeoutMs > 0) {
      if (!SDL_WaitEventTimeout(&event, timeoutMs)) return;
      handle(event);
    }
    while (SDL_PollEvent(&event)) handle(event);
  }

  void handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT:
        closeAsked_ = true;
        break;
      case SDL_WINDOWEVENT:
        handleWindowEvent(event.window);
        break;
      case SDL_KEYDOWN:
        handleKey(event.key.keysym);
        break;
      case SDL_TEXTINPUT:
        for (const PcKey& key : pcKeysForText(event.text.text)) pushKey(key.character, key.scanCode);
        // Set even if the text has no code page 437 form, so such a key still dismisses the error
        // message.
        keyPressed_ = true;
        break;
      case SDL_MOUSEMOTION:
        moveMouseTo(event.motion.x, event.motion.y);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        // The position is updated before the buttons, so the machine sees a click where it
        // happened.
        moveMouseTo(event.button.x, event.button.y);
        takeButtons();
        break;
      default:
        break;
    }
  }

  void handleWindowEvent(const SDL_WindowEvent& event) {
    switch (event.event) {
      case SDL_WINDOWEVENT_CLOSE:
        closeAsked_ = true;
        break;
      case SDL_WINDOWEVENT_ENTER:
        pointerInside_ = true;
        dirty_ = true;
        break;
      case SDL_WINDOWEVENT_LEAVE:
        pointerInside_ = false;
        dirty_ = true;
        break;
      case SDL_WINDOWEVENT_EXPOSED:
      case SDL_WINDOWEVENT_SIZE_CHANGED:
      case SDL_WINDOWEVENT_RESTORED:
        dirty_ = true;
        // Redraw at once: a resize must not wait for the program to poll.
        nextFrameAt_ = 0;
        break;
      default:
        break;
    }
  }

  void handleKey(const SDL_Keysym& keysym) {
    switch (hostCommandFor(keysym.sym, keysym.mod)) {
      case HostCommand::toggleFullscreen: {
        // The fullscreen-desktop flag consists of more than one bit; testing for non-zero accepts
        // any of them.
        const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        dirty_ = true;
        return;
      }
      case HostCommand::saveSnapshot:
        saveSnapshot();
        return;
      case HostCommand::none:
        break;
    }
    if (auto key = pcKeyForKeyDown(keysym.sym, keysym.mod)) {
      pushKey(key->character, key->scanCode);
      keyPressed_ = true;
    }
  }

  void saveSnapshot() {
    std::error_code ec;
    // The path is relative to the current folder, and normalising removes the leading "./" from
    // the message.
    const std::filesystem::path path = nextSnapshotPath(".").lexically_normal();
    // The error code is not examined: if the folder cannot be made, writing the picture fails and
    // is reported below.
    std::filesystem::create_directories(path.parent_path(), ec);
    if (writeIndexedPng(path.string(), snapshot())) {
      std::fprintf(stderr, "taluko: snapshot saved as %s\n", path.string().c_str());
    } else {
      std::fprintf(stderr, "taluko: cannot write %s\n", path.string().c_str());
    }
  }

  Viewport viewport() const {
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    return letterbox(width, height);
  }

  void moveMouseTo(int windowX, int windowY) {
    // Window coordinates to output pixels (they differ on high-DPI screens).
    int windowWidth = 1, windowHeight = 1, outputWidth = 1, outputHeight = 1;
    SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
    SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
    // If a 640-wide window has a 1280-wide output, window x 100 becomes output x 200.
    const int x = windowX * outputWidth / std::max(windowWidth, 1);
    const int y = windowY * outputHeight / std::max(windowHeight, 1);
    const ScreenPoint point = outputToScreen(viewport(), x, y);
    moveMouse(point.x, point.y);
    // Movement shows that the pointer is over the window even if no enter event was seen.
    pointerInside_ = true;
  }

  void takeButtons() {
    // Reads the state of all buttons instead of the one in the event, so buttons held together are
    // reported together. Bit 1 is left, bit 2 right.
    const uint32_t state = SDL_GetMouseState(nullptr, nullptr);
    int buttons = 0;
    if (state & SDL_BUTTON_LMASK) buttons |= 1;
    if (state & SDL_BUTTON_RMASK) buttons |= 2;
    setMouseButtons(buttons);
  }

  // Presents the display when it changed since the last frame.
  void presentFrame() {
    const uint64_t t = now();
    // Keep the refresh cadence; after a long stretch without polls, restart it.
    nextFrameAt_ += framePeriod_;
    // With a period of 16,666, a frame due at 100,000 and drawn at 100,300 is followed by one at
    // 116,666. If the clock already stands at 500,000, the next is set to 516,666 instead of
    // making up the missed frames.
    if (nextFrameAt_ <= t) nextFrameAt_ = t + framePeriod_;

    Shown next = look();
    // The arrow is drawn into the picture, so the system's cursor is hidden while it shows. The
    // first frame sets the cursor in any case.
    if (next.pointer != shown_.pointer || framesPresented_ == 0) {
      SDL_ShowCursor(next.pointer ? SDL_DISABLE : SDL_ENABLE);
    }
    // The order matters: sameMemory uses the start address of the last frame, which is valid for
    // this one only after sameSettings has found them equal.
    if (!dirty_ && next.sameSettings(shown_) && sameMemory(next.mode)) return;
    dirty_ = false;
    if (next.mode == 12) {
      // The copy goes into the buffer of the last frame, which then moves through next back into
      // shown_, so its storage is reused.
      const uint8_t* memory = internal::videoMemory();
      shown_.memory.assign(memory, memory + internal::kVideoPixels);
    } else {
      takeTextCells(shown_.memory);
    }
    next.memory = std::move(shown_.memory);

    const Frame frame = currentFrame();
    if (frame.width > 0 && frame.height > 0) draw(frame, next);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    // Clears the bars around the picture too. If no texture could be made, the window stays black.
    SDL_RenderClear(renderer_);
    if (texture_ != nullptr) {
      const Viewport v = viewport();
      const SDL_Rect target{v.x, v.y, v.width, v.height};
      SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    }
    SDL_RenderPresent(renderer_);
    shown_ = std::move(next);
    ++framesPresented_;
  }

  bool sameMemory(int16_t mode) {
    if (mode == 12) {
      // The sizes differ when the last picture was a text screen. Returning here also keeps the
      // subtraction below from running on a buffer that is too short.
      if (shown_.memory.size() != static_cast<size_t>(internal::kVideoPixels)) return false;
      // Only the pixels on view: from the display start, wrapping at 64 KiB.
      const size_t visible = static_cast<size_t>(kScreenWidth) * kScreenHeight;
      // One address step covers eight pixels, and the memory holds a byte per pixel: start 80
      // begins at pixel 640.
      const size_t first = static_cast<size_t>(shown_.start) * 8;
      // The part up to the end of memory; what is still missing from the view is compared from
      // pixel 0 on.
      const size_t head = std::min(visible, shown_.memory.size() - first);
      const uint8_t* live = internal::videoMemory();
      return std::memcmp(shown_.memory.data() + first, live + first, head) == 0 &&
             std::memcmp(shown_.memory.data(), live, visible - head) == 0;
    }
    takeTextCells(cells_);
    return cells_ == shown_.memory;
  }

  // All that decides the picture but the memory.
  Shown look() const {
    Shown next;
    next.mode = screenMode();
    next.start = displayStart();
    for (int i = 0; i < 16; ++i) next.colours[static_cast<size_t>(i)] = dacEntry(i);
    const MouseState mouse = mouseState();
    // Three conditions must hold: the machine has a mouse, the program shows its pointer, and the
    // host's pointer is over the window.
    next.pointer = mouse.installed && mouse.pointerShown && pointerInside_;
    next.pointerX = mouse.x;
    next.pointerY = mouse.y;
    return next;
  }

  // The frame through the DAC into the texture, the pointer over it.
  void draw(const Frame& frame, const Shown& next) {
    // The text and graphics modes have different frame heights, so the texture is made anew when
    // the size changes. After a failure texture_ stays null, and the next draw tries again.
    if (texture_ == nullptr || textureWidth_ != frame.width || textureHeight_ != frame.height) {
      if (texture_ != nullptr) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, frame.width,
                                   frame.height);
      textureWidth_ = frame.width;
      textureHeight_ = frame.height;
      if (texture_ == nullptr) return;
    }
    // The 16 colours are converted once per frame, so each pixel needs only a table lookup.
    std::array<uint32_t, 16> rgb{};
    for (size_t i = 0; i < rgb.size(); ++i) {
      const DacColour c = next.colours[i];
      rgb[i] = 0xFF000000u | static_cast<uint32_t>(dacTo8Bit(c.red)) << 16 |
               static_cast<uint32_t>(dacTo8Bit(c.green)) << 8 | dacTo8Bit(c.blue);
    }
    void* locked = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &locked, &pitch) != 0) return;
    auto* base = static_cast<uint8_t*>(locked);
    for (int y = 0; y < frame.height; ++y) {
      // Rows are reached through the pitch in bytes, since SDL may pad them beyond the frame's
      // width.
      auto* row = reinterpret_cast<uint32_t*>(base + static_cast<ptrdiff_t>(y) * pitch);
      const uint8_t* source = frame.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(frame.width);
      // The mask keeps the index inside the 16-entry table whatever the pixel byte holds.
      for (int x = 0; x < frame.width; ++x) row[x] = rgb[source[x] & 15];
    }
    if (next.pointer) drawPointer(base, pitch, frame, next.pointerX, next.pointerY);
    SDL_UnlockTexture(texture_);
  }

  // The arrow's tip at the pointer position, in frame pixels (the text mode's
  // 400 rows stand for the display's 480).
  static void drawPointer(uint8_t* base, int pitch, const Frame& frame, int x, int y) {
    // Display row 240 in a 400-row frame is row 200. Only the position is scaled; the arrow keeps
    // its size.
    const int tipY = y * frame.height / kDisplayHeight;
    for (size_t dy = 0; dy < kArrow.size(); ++dy) {
      for (size_t dx = 0; dx < kArrow[dy].size(); ++dx) {
        const char c = kArrow[dy][dx];
        if (c == ' ') continue;
        const int px = x + static_cast<int>(dx);
        const int py = tipY + static_cast<int>(dy);
        // Clips the arrow at the frame's edges, which it crosses when the tip is near the right or
        // bottom. Without this it would write outside the locked texture.
        if (px < 0 || py < 0 || px >= frame.width || py >= frame.height) continue;
        auto* row = reinterpret_cast<uint32_t*>(base + static_cast<ptrdiff_t>(py) * pitch);
        row[px] = c == 'X' ? 0xFF000000u : 0xFFFFFFFFu;
      }
    }
  }

  Clock::time_point started_{};
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureWidth_ = 0, textureHeight_ = 0;
  uint64_t framePeriod_ = 1000000 / 60;
  // When the next frame is due, on the scale of now(); 0 means at once.
  uint64_t nextFrameAt_ = 0;
  bool dirty_ = true;
  bool closeAsked_ = false;
  bool keyPressed_ = false;
  bool pointerInside_ = false;
  // The last picture presented, together with the memory it was drawn from.
  Shown shown_;
  // Scratch space for comparing text cells, kept between frames to avoid allocating each time.
  std::vector<uint8_t> cells_;
  uint64_t framesPresented_ = 0;
};

WindowHost windowHost;

}  // namespace

bool openWindow(std::string& error) { return windowHost.open(error); }

// Returns what runProgram returns. The window must be open already, as the host draws with its
// renderer and measures time from its opening.
int runInWindow(const std::function<void()>& program) {
  // Starts from the current settings and changes only the number of mouse buttons, so choices made
  // earlier survive.
  MachineSettings settings = machineSettings();
  settings.mouseButtons = kMouseButtons;
  configureMachine(settings);
  attachHost(windowHost);
  setTimeOfDayAtStart(localTimeOfDayMicros());
  resetMachine();
  // The second function handles a run-time error: it adds the prompt to the screen, then holds the
  // window open until a key, a close or a signal.
  return runProgram(program, [](const std::string&) {
    printText(kPressAnyKey, true);
    windowHost.showError();
  });
}

void closeWindow() { windowHost.close(); }

// Counts the frames really presented, not those skipped as unchanged. The count is not reset by
// closeWindow.
WindowStats windowStats() { return windowHost.stats(); }

}  // namespace platform
