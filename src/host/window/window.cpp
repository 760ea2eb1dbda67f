// The window host (window.h) on SDL2: the event loop, the frame clock, the
// texture the display is drawn into, the pointer, fullscreen and snapshots.
#include "host/window/window.h"

#include <SDL.h>
#include <semaphore.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "fileio/png_codec.h"
#include "host/kit/kit.h"
#include "host/kit/snapshot_name.h"
#include "host/snapshot.h"
#include "host/window/keys.h"
#include "platform/display.h"
#include "platform/error.h"

// SDL keeps its D-Bus connection until the process ends, by design; a leak
// checker (the sanitizer builds) is told so. Other builds never call this.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

namespace host {

// ---- The window ----------------------------------------------------------------

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kTitle = "Taluko";
constexpr int kMaxFirstScale = 2;
constexpr int kMouseButtons = 2;

// The pointer the host draws while the program shows it: X outline, . fill.
constexpr std::array<std::string_view, 16> kArrow = {
    "X          ", "XX         ", "X.X        ", "X..X       ", "X...X      ", "X....X     ",
    "X.....X    ", "X......X   ", "X.......X  ", "X........X ", "X.....XXXXX", "X..X..X    ",
    "X.X X..X   ", "XX  X..X   ", "     X..X  ", "      XX   ",
};

// How long the title confirms a snapshot.
constexpr uint64_t kTitleNoticeMicros = 2'000'000;
constexpr uint64_t kNoDeadline = UINT64_MAX;

// The signal that asks the program to end (SIGINT, SIGTERM), or 0. The
// handler only posts `signalPosted`; a watcher thread turns that into an SDL
// event, which wakes an event wait that would otherwise sleep through it.
std::atomic<int> caughtSignal{0};
sem_t signalPosted;
std::thread signalWatcher;
std::atomic<bool> watching{false};
uint32_t wakeEvent = 0;

// Gives the window the program's icon: 48 x 48 RGB pixels embedded from
// dist/icons/window-48.rgb. A window manager that shows none loses nothing.
void setWindowIcon(SDL_Window* window) {
  static const uint8_t kIcon[] = {
#include "window_icon.inc"
  };
  constexpr int kIconSize = 48;
  static_assert(sizeof kIcon == kIconSize * kIconSize * 3);
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(kIcon), kIconSize, kIconSize, 24,
                                                         kIconSize * 3, SDL_PIXELFORMAT_RGB24);
  if (icon == nullptr) return;
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

extern "C" void onSignal(int signal) {
  caughtSignal = signal;
  sem_post(&signalPosted);
}

void watchSignals() {
  while (watching) {
    if (sem_wait(&signalPosted) != 0) continue;
    SDL_Event event{};
    event.type = wakeEvent;
    SDL_PushEvent(&event);
  }
}

// The pointer as the window last drew it.
struct Pointer {
  bool shown = false;
  int x = 0, y = 0;
  bool operator==(const Pointer&) const = default;
};

class WindowHost : public platform::Host {
 public:
  uint64_t now() override { return micros(Clock::now()); }

  void sleepUntil(uint64_t deadline) override {
    for (;;) {
      takeEvents(0);
      endIfAsked();
      uint64_t t = now();
      if (t >= deadline) return;
      if (frames_.due(t)) presentFrame();
      t = now();
      if (t >= deadline) return;
      // Nothing new to show: sleep to the deadline (or the title's).
      const uint64_t wake = std::min({deadline, frameWanted() ? frames_.nextAt() : kNoDeadline, titleResetAt_});
      if (wake <= t) continue;
      // Sleep in events to the last millisecond, then precisely.
      if (wake - t > 1500) {
        takeEvents(static_cast<int>((wake - t) / 1000) - 1);
      } else {
        std::this_thread::sleep_for(std::chrono::microseconds(wake - t));
      }
    }
  }

  void keyboardEmpty() override {
    takeEvents(0);
    endIfAsked();
    if (feed_.keysWaiting()) return;
    if (feed_.atKeyWait()) {
      turnOneFrame();
      return;
    }
    uint64_t t = now();
    if (frames_.due(t)) presentFrame();
    if (frameWanted()) {
      // The program draws between its key polls: show it at the refresh.
      t = now();
      const uint64_t next = frames_.nextAt();
      takeEvents(next > t ? static_cast<int>((next - t + 999) / 1000) : 0);
    } else {
      waitForInput();
    }
    endIfAsked();
  }

  void poll() override {
    takeEvents(0);
    endIfAsked();
    if (frames_.due(now())) presentFrame();
  }

  void modeChanged() override { dirty_ = true; }

  // A run-time error in the title as standard error has it (the file where
  // known: a window started from a menu has no standard error to read),
  // until the window closes.
  void sayError(const std::string& said) {
    SDL_SetWindowTitle(window_, (std::string(kTitle) + " (" + said + ")").c_str());
    titleResetAt_ = kNoDeadline;
  }

  // A run-time error: the message is on the screen; show it until a key, the
  // window's close or Ctrl+C.
  void showError() {
    feed_.errorShown();
    holdScreen(false);
    errorShown_ = true;
  }

  // The screen left after the end, until a key, a click, the close or a signal.
  void holdFinalScreen() {
    if (errorShown_ || endedFromOutside()) return;
    holdScreen(true);
  }

  bool endedFromOutside() const { return closeAsked_ || caughtSignal != 0; }

  bool open(const WindowOptions& options, std::string& error) {
    snapshotFolder_ = options.snapshotFolder;
    started_ = Clock::now();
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
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
    const int scale = options.scale > 0 ? options.scale : firstWindowScale(usable.w, usable.h, kMaxFirstScale);
    const uint32_t flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                           (options.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kDisplayWidth * scale,
                               kDisplayHeight * scale, flags);
    if (window_ != nullptr) setWindowIcon(window_);
    if (window_ != nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ == nullptr) {
      error = SDL_GetError();
      close();
      return false;
    }
    // Smaller, the scaled picture would drop pixel rows.
    SDL_SetWindowMinimumSize(window_, kDisplayWidth, kDisplayHeight);
    SDL_DisplayMode mode;
    if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0) {
      frames_.setPeriod(1000000 / static_cast<uint64_t>(mode.refresh_rate));
    }
    SDL_StartTextInput();
    wakeEvent = SDL_RegisterEvents(1);
    sem_init(&signalPosted, 0, 0);
    watching = true;
    signalWatcher = std::thread(watchSignals);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    presentFrame();
    return true;
  }

  void close() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    if (signalWatcher.joinable()) {
      watching = false;
      sem_post(&signalPosted);
      signalWatcher.join();
      sem_destroy(&signalPosted);
    }
    SDL_Quit();
  }

  WindowStats stats() const { return WindowStats{framesPresented_, turntableSteps_}; }

  void ended(int status) { feed_.ended(status); }

 private:
  uint64_t micros(Clock::time_point t) const {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(t - started_).count());
  }

  void endIfAsked() {
    // As a shell reports a process a signal ended: 130 for Ctrl+C.
    if (caughtSignal != 0) throw platform::ProgramEnd{128 + caughtSignal};
    if (closeAsked_) throw platform::ProgramEnd{0};
  }

  // Handles the events waiting, first waiting up to timeoutMs for one
  // (a negative timeout: as long as it takes).
  void takeEvents(int timeoutMs) {
    SDL_Event event;
    if (timeoutMs != 0) {
      if (!(timeoutMs < 0 ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, timeoutMs))) return;
      handle(event);
    }
    while (SDL_PollEvent(&event)) handle(event);
    restoreTitleWhenDue();
  }

  // At a view's key wait while the turntable turns: shows the view at the
  // next refresh, then types the next step when it is due.
  void turnOneFrame() {
    const uint64_t t = now();
    const uint64_t next = frames_.nextAt();
    if (t < next) {
      if (next - t > 1500) {
        takeEvents(static_cast<int>((next - t) / 1000) - 1);
      } else {
        std::this_thread::sleep_for(std::chrono::microseconds(next - t));
        takeEvents(0);
      }
      endIfAsked();
      // An event may have stopped the turntable; the program asks again.
      if (!frames_.due(now()) || !feed_.turning()) return;
    }
    presentFrame();
    if (feed_.typeStep()) turntableSteps_ = feed_.stepsTyped();
  }

  // Whether a frame would show something new.
  bool frameWanted() const {
    if (!feed_.turntable().showsFrames()) return false;
    return dirty_ || changes_.moved() || currentPointer() != shownPointer_;
  }

  // Sleeps in SDL until an event comes or the host's next deadline passes.
  void waitForInput() {
    if (titleResetAt_ == kNoDeadline) {
      takeEvents(-1);
      return;
    }
    const uint64_t t = now();
    takeEvents(titleResetAt_ > t ? static_cast<int>((titleResetAt_ - t + 999) / 1000) : 0);
  }

  // Shows the screen until a key (or, with `clicks`, a mouse click), the
  // window's close or a signal; presents only what changed.
  void holdScreen(bool clicks) {
    dirty_ = true;
    keyPressed_ = false;
    clicked_ = false;
    while (!keyPressed_ && !(clicks && clicked_) && !closeAsked_ && caughtSignal == 0) {
      presentFrame();
      waitForInput();
    }
  }

  void restoreTitleWhenDue() {
    if (titleResetAt_ != kNoDeadline && now() >= titleResetAt_) {
      SDL_SetWindowTitle(window_, kTitle);
      titleResetAt_ = kNoDeadline;
    }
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
        for (const PcKey& key : pcKeysForText(event.text.text)) handOver(key);
        keyPressed_ = true;
        break;
      case SDL_MOUSEMOTION:
        moveMouseTo(event.motion.x, event.motion.y);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        moveMouseTo(event.button.x, event.button.y);
        takeButtons();
        if (event.type == SDL_MOUSEBUTTONDOWN) clicked_ = true;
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
        frames_.dueNow();
        break;
      default:
        break;
    }
  }

  void handleKey(const SDL_Keysym& keysym) {
    switch (hostCommandFor(keysym.sym, keysym.mod)) {
      case HostCommand::toggleFullscreen: {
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
      handOver(*key);
      keyPressed_ = true;
    }
  }

  // A key the user typed, to the program unless the turntable keeps it.
  void handOver(const PcKey& key) { feed_.handOver(key); }

  // Saves the display into screenshots/ and says so in the title (named
  // as from the folder it was started in) and on standard error.
  void saveSnapshot() {
    std::error_code ec;
    const SnapshotName next = nextSnapshotName(snapshotFolder_);
    const std::filesystem::path& path = next.path;
    const std::string shown = path.lexically_relative(snapshotFolder_).string();
    std::string notice;
    if (!next.error.empty()) {
      notice = "cannot save a snapshot: " + next.error;
    } else if (std::filesystem::create_directories(path.parent_path(), ec); ec) {
      notice = "cannot save " + shown + ": " + ec.message();
    } else if (std::string error; !fileio::writeIndexedPng(path.string(), snapshot(), error)) {
      notice = "cannot save " + shown + error.substr(error.rfind(": "));  // its reason
    } else {
      notice = "saved " + shown;
    }
    std::fprintf(stderr, "taluko: %s\n", notice.c_str());
    SDL_SetWindowTitle(window_, (std::string(kTitle) + " (" + notice + ")").c_str());
    titleResetAt_ = now() + kTitleNoticeMicros;
  }

  // Whole multiples, nearest-neighbour (SDL's scale quality), letterboxed.
  Placement viewport() const {
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    return place(Scaling::integer, width, height);
  }

  void moveMouseTo(int windowX, int windowY) {
    // Window coordinates to output pixels (they differ on high-DPI screens).
    int windowWidth = 1, windowHeight = 1, outputWidth = 1, outputHeight = 1;
    SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
    SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
    const int x = windowX * outputWidth / std::max(windowWidth, 1);
    const int y = windowY * outputHeight / std::max(windowHeight, 1);
    const ScreenPoint point = outputToScreen(viewport(), x, y);
    platform::moveMouse(point.x, point.y);
    pointerInside_ = true;
  }

  void takeButtons() {
    const uint32_t state = SDL_GetMouseState(nullptr, nullptr);
    int buttons = 0;
    if (state & SDL_BUTTON_LMASK) buttons |= 1;
    if (state & SDL_BUTTON_RMASK) buttons |= 2;
    platform::setMouseButtons(buttons);
  }

  // Presents the display when it changed since the last frame: the
  // display's change count moved, the pointer moved, or the window needs
  // redrawing.
  void presentFrame() {
    // Keep the refresh cadence; after a long stretch without polls, restart it.
    frames_.framePassed(now());

    // While the turntable turns, only a view's key wait is shown.
    if (!feed_.turntable().showsFrames()) return;
    const Pointer pointer = currentPointer();
    if (pointer.shown != shownPointer_.shown || framesPresented_ == 0) {
      SDL_ShowCursor(pointer.shown ? SDL_DISABLE : SDL_ENABLE);
    }
    if (!dirty_ && framesPresented_ > 0 && !changes_.moved() && pointer == shownPointer_) return;
    dirty_ = false;
    changes_.take();
    shownPointer_ = pointer;

    const platform::Frame frame = platform::currentFrame();
    if (frame.width > 0 && frame.height > 0) draw(frame, pointer);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (texture_ != nullptr) {
      const Placement v = viewport();
      const SDL_Rect target{v.x, v.y, v.width, v.height};
      SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    }
    SDL_RenderPresent(renderer_);
    ++framesPresented_;
  }

  // The pointer the program shows, while the host's pointer is inside.
  Pointer currentPointer() const {
    const platform::MouseState mouse = platform::mouseState();
    Pointer pointer;
    pointer.shown = mouse.installed && mouse.pointerShown && pointerInside_;
    if (pointer.shown) {
      pointer.x = mouse.x;
      pointer.y = mouse.y;
    }
    return pointer;
  }

  // The frame through the DAC into the texture, the pointer over it.
  void draw(const platform::Frame& frame, const Pointer& pointer) {
    if (texture_ == nullptr || textureWidth_ != frame.width || textureHeight_ != frame.height) {
      if (texture_ != nullptr) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, frame.width,
                                   frame.height);
      textureWidth_ = frame.width;
      textureHeight_ = frame.height;
      if (texture_ == nullptr) return;
    }
    const std::array<platform::Rgb, 16> colours = platform::shownColours();
    std::array<uint32_t, 16> rgb{};
    for (size_t i = 0; i < rgb.size(); ++i) {
      const platform::Rgb c = colours[i];
      rgb[i] = 0xFF000000u | static_cast<uint32_t>(c.red) << 16 | static_cast<uint32_t>(c.green) << 8 | c.blue;
    }
    void* locked = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &locked, &pitch) != 0) return;
    auto* base = static_cast<uint8_t*>(locked);
    for (int y = 0; y < frame.height; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(base + static_cast<ptrdiff_t>(y) * pitch);
      const uint8_t* source = frame.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(frame.width);
      for (int x = 0; x < frame.width; ++x) row[x] = rgb[source[x] & 15];
    }
    if (pointer.shown) drawPointer(base, pitch, frame, pointer.x, pointer.y);
    SDL_UnlockTexture(texture_);
  }

  // The arrow's tip at the pointer position, in frame pixels (the text mode's
  // 400 rows stand for the display's 480).
  static void drawPointer(uint8_t* base, int pitch, const platform::Frame& frame, int x, int y) {
    const int tipY = y * frame.height / kDisplayHeight;
    for (size_t dy = 0; dy < kArrow.size(); ++dy) {
      for (size_t dx = 0; dx < kArrow[dy].size(); ++dx) {
        const char c = kArrow[dy][dx];
        if (c == ' ') continue;
        const int px = x + static_cast<int>(dx);
        const int py = tipY + static_cast<int>(dy);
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
  FrameClock frames_;
  bool dirty_ = true;
  bool closeAsked_ = false;
  bool keyPressed_ = false;
  bool clicked_ = false;
  bool errorShown_ = false;
  std::filesystem::path snapshotFolder_ = ".";
  uint64_t titleResetAt_ = kNoDeadline;
  bool pointerInside_ = false;
  ChangeWatch changes_;
  Pointer shownPointer_;
  // Read by the benchmarks from another thread.
  std::atomic<uint64_t> framesPresented_{0};
  std::atomic<uint64_t> turntableSteps_{0};
  KeyFeed feed_;
};

WindowHost windowHost;

}  // namespace

bool openWindow(const WindowOptions& options, std::string& error) { return windowHost.open(options, error); }

int runInWindow(const std::function<void()>& program) {
  const int status = runInteractive(windowHost, program,
                                    {kMouseButtons, {}, [] { windowHost.showError(); },
                                     [](const std::string& said) { windowHost.sayError(said); }});
  windowHost.ended(status);
  return status;
}

void holdFinalScreen() { windowHost.holdFinalScreen(); }

bool endedFromOutside() { return windowHost.endedFromOutside(); }

void closeWindow() { windowHost.close(); }

WindowStats windowStats() { return windowHost.stats(); }

}  // namespace host
