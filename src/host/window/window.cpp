// The window host (window.h) on SDL2: the event loop, the frame clock, the
// texture the display is drawn into, the pointer, fullscreen and snapshots.
#include "host/window/window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "fileio/png_codec.h"
#include "host/kit/kit.h"
#include "host/kit/snapshot_name.h"
#include "host/snapshot.h"
#include "host/window/keys.h"
#include "host/window/picture.h"
#include "host/window/signals.h"
#include "host/window/window_size.h"
#include "platform/display.h"
#include "platform/error.h"

// SDL keeps its D-Bus connection until the process ends, by design; a leak
// checker (the sanitizer builds) is told so. Other builds never call this.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

namespace host {

std::string turntableState(int direction, int framesPerStep) {
  const std::string speed = framesPerStep <= 1 ? "1 step a frame" : "1 step every " + std::to_string(framesPerStep) + " frames";
  return std::string("turntable: ") + (direction < 0 ? "\u25C0" : "\u25B6") + ", " + speed;
}

// ---- The window ----------------------------------------------------------------

// Whether `renderer` is OpenGL that the processor draws (Mesa's llvmpipe
// and softpipe, its software rasterizer, SwiftShader): the context is
// current once the renderer is made.
bool rasterizedInSoftware(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || std::string_view(info.name).find("opengl") == std::string_view::npos) {
    return false;
  }
  using GetString = const unsigned char* (*)(unsigned int);
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  constexpr unsigned int kGlRenderer = 0x1F01;
  const unsigned char* name = getString != nullptr ? getString(kGlRenderer) : nullptr;
  if (name == nullptr) return false;
  const std::string_view text(reinterpret_cast<const char*>(name));
  for (const std::string_view software : {"llvmpipe", "softpipe", "Software Rasterizer", "SwiftShader"}) {
    if (text.find(software) != std::string_view::npos) return true;
  }
  return false;
}

// Whether `window` is on an X display that no window manager looks after
// (the root names no _NET_SUPPORTING_WM_CHECK window).
bool withoutWindowManager(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  Display* display = info.info.x11.display;
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return true;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int got = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                     &format, &count, &after, &data);
  const bool managed = got == Success && data != nullptr && count == 1;
  if (data != nullptr) XFree(data);
  return !managed;
}

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kTitle = "Taluko";
constexpr int kMouseButtons = 2;

// How long the title confirms a snapshot.
constexpr uint64_t kTitleNoticeMicros = 2'000'000;
// How long the title says whether a dropped surface was taken.
constexpr uint64_t kSurfaceNoticeMicros = 5'000'000;
constexpr uint64_t kNoDeadline = UINT64_MAX;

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


  // A run-time error: the message is on the screen; show it until a key, the
  // window's close or Ctrl+C.
  void showError() {
    feed_.errorShown();
    updateTitle();
    holdScreen(false);
    errorShown_ = true;
    errorReport_.clear();
    updateTitle();
  }

  // A run-time error in the title as standard error has it (the file where
  // known: a window started from a menu has no standard error to read),
  // until the next key.
  void sayError(const std::string& said) { errorReport_ = said; }

  // The screen left after the end, until a key, a click, the close or a signal.
  void holdFinalScreen() {
    if (errorShown_ || endedFromOutside()) return;
    holdScreen(true);
  }

  bool endedFromOutside() const { return closeAsked_ || endSignal() != 0; }

  bool open(const WindowOptions& options, std::string& error) {
    snapshotFolder_ = options.snapshotFolder;
    startFolder_ = options.startFolder;
    useSurface_ = options.useSurface;
    scaling_ = options.scaling;
    started_ = Clock::now();
    // From the start: a signal while the window opens still ends the run
    // with its status and the settings kept.
    catchEndSignals();
    keepXErrorsFromEnding();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    if (options.softwareRenderer) {
      SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (std::getenv("SDL_VIDEODRIVER") == nullptr) {
      // The drivers of a real display only; without a runtime folder the
      // Wayland library would only complain on standard error.
      SDL_SetHint(SDL_HINT_VIDEODRIVER, std::getenv("XDG_RUNTIME_DIR") ? "x11,wayland,KMSDRM" : "x11,KMSDRM");
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      error = SDL_GetError();
      releaseEndSignals();
      return false;
    }
    wakeForEventsFromOtherThreads();
    SDL_Rect usable{0, 0, kDisplayWidth, kDisplayHeight};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
    // Never larger than the usable area: the title bar stays in reach. The
    // frame is known once the window is there (below).
    WindowSize size = windowSizeFor(options.scale, options.width, options.height, usable.w, usable.h, {});
    const int width = size.width, height = size.height;
    windowedWidth_ = width;
    windowedHeight_ = height;
    // Fullscreen comes after the window is there: how depends on whether a
    // window manager runs.
    const uint32_t flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (window_ != nullptr) setWindowIcon(window_);
    if (window_ != nullptr && !options.softwareRenderer) {
      renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
      // OpenGL drawn by the processor costs more than SDL's own software renderer.
      if (renderer_ != nullptr && rasterizedInSoftware(renderer_)) {
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
      }
    }
    if (window_ != nullptr && renderer_ == nullptr) {
      // The window's own surface, not a texture of another renderer behind it.
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
      renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (renderer_ == nullptr) {
      error = SDL_GetError();
      close();
      return false;
    }
    // Smaller, the scaled picture would drop pixel rows.
    SDL_SetWindowMinimumSize(window_, kDisplayWidth, kDisplayHeight);
    fitWithTheFrame(options, usable, size);
    SDL_DisplayMode mode;
    if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0) {
      frames_.setPeriod(1000000 / static_cast<uint64_t>(mode.refresh_rate));
    }
    if (options.fullscreen) setFullscreen(true);
    SDL_StartTextInput();
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    presentFrame();
    return true;
  }

  // The window made smaller where its frame, as the window manager gives
  // it, would push it off the usable area; the note of a lowered --scale.
  void fitWithTheFrame(const WindowOptions& options, const SDL_Rect& usable, WindowSize& size) {
    FrameExtents frame;
    if (SDL_GetWindowBordersSize(window_, &frame.top, &frame.left, &frame.bottom, &frame.right) != 0) frame = {};
    if (frame != FrameExtents{}) {
      const WindowSize framed = windowSizeFor(options.scale, options.width, options.height, usable.w, usable.h, frame);
      if (framed.width != size.width || framed.height != size.height) {
        SDL_SetWindowSize(window_, framed.width, framed.height);
        SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        windowedWidth_ = framed.width;
        windowedHeight_ = framed.height;
      }
      size = framed;
    }
    if (size.lowered) {
      std::fprintf(stderr, "taluko: --scale %d does not fit the screen's usable %d x %d%s; using --scale %d\n",
                   options.scale, usable.w, usable.h, frame != FrameExtents{} ? " with the window's frame" : "",
                   size.scale);
    }
  }

  void close() {
    releaseEndSignals();
    if (window_ != nullptr) keepSettings();
    picture_.destroy();
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    renderer_ = nullptr;
    window_ = nullptr;
    SDL_Quit();
  }

  WindowStats stats() const { return WindowStats{framesPresented_, turntableSteps_, rowsConverted_}; }

  WindowSettings settings() const { return settings_; }

  void ended(int status) { feed_.ended(status); }

 private:
  uint64_t micros(Clock::time_point t) const {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(t - started_).count());
  }

  void endIfAsked() {
    // As a shell reports a process a signal ended: 130 for Ctrl+C.
    if (endSignal() != 0) throw platform::ProgramEnd{128 + endSignal()};
    if (closeAsked_) throw platform::ProgramEnd{0};
  }

  // Handles the events waiting, first waiting up to timeoutMs for one
  // (a negative timeout: as long as it takes).
  void takeEvents(int timeoutMs) {
    SDL_Event event;
    if (timeoutMs != 0) {
      if (!waitForEvent(window_, event, timeoutMs)) return;
      handle(event);
    }
    while (SDL_PollEvent(&event)) handle(event);
    updateTitle();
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
    while (!keyPressed_ && !(clicks && clicked_) && !closeAsked_ && endSignal() == 0) {
      presentFrame();
      waitForInput();
    }
  }

  // The title for what the window shows now: a run-time error's report
  // until the next key; else a notice until its time is up; else the
  // turntable's state while it turns; else the name alone.
  void updateTitle() {
    if (titleResetAt_ != kNoDeadline && now() >= titleResetAt_) {
      notice_.clear();
      titleResetAt_ = kNoDeadline;
    }
    std::string detail = !errorReport_.empty() ? errorReport_ : notice_;
    const Turntable& turntable = feed_.turntable();
    if (detail.empty() && turntable.running()) detail = turntableState(turntable.direction(), turntable.framesPerStep());
    const std::string title = detail.empty() ? std::string(kTitle) : std::string(kTitle) + " (" + detail + ")";
    if (title == title_ || window_ == nullptr) return;
    SDL_SetWindowTitle(window_, title.c_str());
    title_ = title;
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
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        picture_.invalidate();
        dirty_ = true;
        break;
      case SDL_DROPFILE:
        if (event.drop.file != nullptr) {
          takeSurface(event.drop.file);
          SDL_free(event.drop.file);
        }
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
        picture_.invalidate();
        // Redraw at once: a resize must not wait for the program to poll.
        frames_.dueNow();
        break;
      default:
        break;
    }
  }

  void handleKey(const SDL_Keysym& keysym) {
    switch (hostCommandFor(keysym.sym, keysym.mod)) {
      case HostCommand::toggleFullscreen:
        setFullscreen(!fullscreen());
        return;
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

  // Saves the display into the snapshot folder and says so in the title
  // (named as from the folder it was started in, when it lies inside) and
  // on standard error.
  void saveSnapshot() {
    std::error_code ec;
    const SnapshotName next = nextSnapshotName(snapshotFolder_.parent_path(), snapshotFolder_.filename());
    const std::filesystem::path& path = next.path;
    const std::string shown = shownName(path);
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
    showNotice(notice, kTitleNoticeMicros);
  }

  // A path as the user knows it: from the folder taluko started in when it
  // lies inside, else whole.
  std::string shownName(const std::filesystem::path& path) const {
    const std::filesystem::path relative = path.lexically_relative(startFolder_);
    if (relative.empty() || *relative.begin() == "..") return path.string();
    return relative.string();
  }

  // `notice` in the title, in brackets after the name, for `micros`.
  void showNotice(const std::string& notice, uint64_t micros) {
    notice_ = notice;
    titleResetAt_ = now() + micros;
    updateTitle();
  }

  // A file dropped on the window: the surface from the next view on when it
  // is one; the title and standard error say which.
  void takeSurface(const char* file) {
    const std::filesystem::path path(file);
    const std::string name = path.filename().string();
    std::string why = "cannot be taken by this window";
    std::string notice;
    if (useSurface_ && useSurface_(path, why)) {
      notice = "surface " + name + " from the next view on";
    } else {
      notice = name + " not taken: it " + why;
    }
    std::fprintf(stderr, "taluko: %s\n", notice.c_str());
    showNotice(notice, kSurfaceNoticeMicros);
  }

  bool fullscreen() const {
    return coveringScreen_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  }

  // Fullscreen through the window manager; without one (nobody to take the
  // request, while SDL would draw as if it had been granted) the window
  // itself is moved over its display and sized to it, and put back where
  // it was with its size after.
  void setFullscreen(bool on) {
    if (on == fullscreen()) return;
    if (on) {
      SDL_GetWindowSize(window_, &windowedWidth_, &windowedHeight_);
      SDL_GetWindowPosition(window_, &windowedX_, &windowedY_);
      SDL_Rect bounds{0, 0, 0, 0};
      if (withoutWindowManager(window_) && SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window_), 0), &bounds) == 0) {
        SDL_SetWindowPosition(window_, bounds.x, bounds.y);
        SDL_SetWindowSize(window_, bounds.w, bounds.h);
        coveringScreen_ = true;
      } else {
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
      }
    } else if (coveringScreen_) {
      SDL_SetWindowSize(window_, windowedWidth_, windowedHeight_);
      SDL_SetWindowPosition(window_, windowedX_, windowedY_);
      coveringScreen_ = false;
    } else {
      SDL_SetWindowFullscreen(window_, 0);
    }
    dirty_ = true;
    picture_.invalidate();
    frames_.dueNow();
  }

  // The settings as they stand, for the next run.
  void keepSettings() {
    const bool full = fullscreen();
    if (!full) SDL_GetWindowSize(window_, &windowedWidth_, &windowedHeight_);
    settings_.width = windowedWidth_;
    settings_.height = windowedHeight_;
    settings_.fullscreen = full;
    settings_.scaling = scaling_;
  }

  // Where the picture goes for the scaling chosen (the text mode's 640 x 400
  // is drawn sharp in either mode).
  Placement viewport() const {
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    return place(scalingFor(scaling_, width, height), width, height, frameWidth_, frameHeight_);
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
    frameWidth_ = frame.width > 0 ? frame.width : kDisplayWidth;
    frameHeight_ = frame.height > 0 ? frame.height : kDisplayHeight;
    const Placement v = viewport();
    const PictureSpot spot{v.x, v.y, v.width, v.height, v.prescale, v.smooth};
    std::optional<PointerTip> tip;
    if (pointer.shown) tip = PointerTip{pointer.x, pointer.y};
    picture_.show(renderer_, frame, platform::shownColours(), tip, spot);
    SDL_RenderPresent(renderer_);
    rowsConverted_ = picture_.rowsConverted();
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

  Clock::time_point started_{};
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  Picture picture_;
  int frameWidth_ = kDisplayWidth, frameHeight_ = kDisplayHeight;  // of the frame last shown
  FrameClock frames_;
  bool dirty_ = true;
  bool closeAsked_ = false;
  bool keyPressed_ = false;
  bool clicked_ = false;
  bool errorShown_ = false;
  std::filesystem::path snapshotFolder_ = "screenshots";
  std::filesystem::path startFolder_ = ".";
  std::function<bool(const std::filesystem::path&, std::string&)> useSurface_;
  ScalingChoice scaling_ = ScalingChoice::automatic;
  int windowedWidth_ = kDisplayWidth, windowedHeight_ = kDisplayHeight;
  int windowedX_ = 0, windowedY_ = 0;
  bool coveringScreen_ = false;  // fullscreen without a window manager
  WindowSettings settings_;
  uint64_t titleResetAt_ = kNoDeadline;
  std::string notice_;       // a snapshot's or a dropped surface's, for a while
  std::string errorReport_;  // a run-time error's, until the next key
  std::string title_ = kTitle;
  bool pointerInside_ = false;
  ChangeWatch changes_;
  Pointer shownPointer_;
  // Read by the benchmarks from another thread.
  std::atomic<uint64_t> framesPresented_{0};
  std::atomic<uint64_t> turntableSteps_{0};
  std::atomic<uint64_t> rowsConverted_{0};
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

WindowSettings windowSettings() { return windowHost.settings(); }

}  // namespace host
