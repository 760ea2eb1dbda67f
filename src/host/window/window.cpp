// The window host (window.h): SDL2 as the kit's toolkit. Its events, clock,
// renderer, fullscreen, files and title; the protocol is the kit's.
#include "host/window/window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "fileio/png_codec.h"
#include "fileio/whole_file.h"
#include "host/kit/kit.h"
#include "host/kit/snapshot_name.h"
#include "host/snapshot.h"
#include "host/window/keys.h"
#include "host/window/notice.h"
#include "host/window/picture.h"
#include "host/window/signals.h"
#include "host/window/window_size.h"
#include "platform/display.h"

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

// The window's toolkit: SDL's events, clock and renderer under the kit's
// interactive host.
class WindowToolkit : public Toolkit {
 public:
  uint64_t now() override {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started_).count());
  }

  // Sleeps in SDL's events to the last millisecond, then precisely.
  Woken wait(uint64_t until, bool) override {
    Woken woken;
    SDL_Event event;
    const uint64_t t = now();
    if (until == kForever) {
      if (waitForEvent(window_, event, -1)) handle(event, woken.events);
    } else if (until > t && until - t > 1500) {
      if (waitForEvent(window_, event, static_cast<int>((until - t) / 1000) - 1)) handle(event, woken.events);
    } else if (until > t) {
      std::this_thread::sleep_for(std::chrono::microseconds(until - t));
    }
    while (SDL_PollEvent(&event)) handle(event, woken.events);
    if (!told_.empty()) woken.events.push_back(Event::commanded(Command::notice, 0, std::move(told_)));
    told_.clear();
    // As a shell reports a process a signal ended: 130 for Ctrl+C.
    if (endSignal() != 0) woken.events.push_back(Event::commanded(Command::end, 128 + endSignal()));
    woken.timeCame = until != kForever && now() >= until;
    return woken;
  }

  void present(const Presented& p) override {
    if (p.pointer.has_value() != cursorHidden_ || framesPresented_ == 0) {
      cursorHidden_ = p.pointer.has_value();
      SDL_ShowCursor(cursorHidden_ ? SDL_DISABLE : SDL_ENABLE);
    }
    if (p.whole) picture_.invalidate();
    placement_ = p.placement;
    const PictureSpot spot{placement_.x, placement_.y, placement_.width, placement_.height, placement_.prescale,
                           placement_.smooth};
    std::optional<PointerTip> tip;
    if (p.pointer) tip = PointerTip{p.pointer->x, p.pointer->y};
    picture_.show(renderer_, p.frame, p.colours, tip, spot, p.changed);
    notice_.draw(renderer_, spot);
    spot_ = spot;
    SDL_RenderPresent(renderer_);
    rowsConverted_ = picture_.rowsConverted();
    ++framesPresented_;
  }

  // The notice over the picture and the title for what the window shows
  // now. Over the picture: a run-time error's report until the next key
  // (on red), and a notice until its time is up. In the title: the error's
  // report; else the notice; else the turntable's state while it turns;
  // else the name alone. A new notice goes to standard error too.
  void show(const HostState& status) override {
    turntableSteps_ = status.steps;
    if (status.notices != noticesTold_) {
      noticesTold_ = status.notices;
      if (!status.notice.empty()) std::fprintf(stderr, "taluko: %s\n", status.notice.c_str());
    }
    std::string over = status.errorReport;
    if (!status.notice.empty()) over += (over.empty() ? "" : "\n") + status.notice;
    if (notice_.say(over, !status.errorReport.empty()) && framesPresented_ > 0 && renderer_ != nullptr) {
      // The frame as it was, with the notice as it is now.
      picture_.redraw(renderer_);
      notice_.draw(renderer_, spot_);
      SDL_RenderPresent(renderer_);
    }
    std::string detail = !status.errorReport.empty() ? status.errorReport : status.notice;
    if (detail.empty() && status.turning) detail = turntableState(status.direction, status.framesPerStep);
    const std::string title = detail.empty() ? std::string(kTitle) : std::string(kTitle) + " (" + detail + ")";
    if (title == title_ || window_ == nullptr) return;
    SDL_SetWindowTitle(window_, title.c_str());
    title_ = title;
  }

  // Into the snapshot folder, named as from the folder taluko started in
  // when it lies inside.
  Saved save(std::string_view suggested, std::string_view bytes) override {
    const std::filesystem::path name(suggested);
    const SnapshotName next =
        nextSnapshotName(snapshotFolder_.parent_path(), snapshotFolder_.filename(), name.extension().string());
    if (!next.error.empty()) return {"", next.error};
    const std::string shown = shownName(next.path);
    std::error_code ec;
    if (std::filesystem::create_directories(next.path.parent_path(), ec); ec) return {shown, ec.message()};
    if (std::string error; !fileio::writeWhole(next.path.string(), bytes, error)) {
      return {shown, error.substr(error.rfind(": ") + 2)};  // its reason
    }
    return {shown, ""};
  }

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
      refreshPeriod_ = 1000000 / static_cast<uint64_t>(mode.refresh_rate);
    }
    if (options.fullscreen) setFullscreen(true);
    SDL_StartTextInput();
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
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
    notice_.destroy();
    picture_.destroy();
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    renderer_ = nullptr;
    window_ = nullptr;
    SDL_Quit();
  }

  // The output as the kit places the picture in it.
  Event output() const {
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    return Event::outputOf(width, height, scalingFor(scaling_, width, height));
  }

  // A notice of the window's own, given at the next wait (several: one
  // under the other).
  void tell(const std::string& text) { told_ += (told_.empty() ? "" : "\n") + text; }

  uint64_t refreshPeriod() const { return refreshPeriod_; }
  WindowStats stats() const { return WindowStats{framesPresented_, turntableSteps_, rowsConverted_}; }
  WindowSettings settings() const { return settings_; }

 private:
  void handle(const SDL_Event& event, std::vector<Event>& events) {
    switch (event.type) {
      case SDL_QUIT:
        events.push_back(Event::commanded(Command::end));
        break;
      case SDL_WINDOWEVENT:
        handleWindowEvent(event.window, events);
        break;
      case SDL_KEYDOWN:
        handleKey(event.key.keysym, events);
        break;
      case SDL_TEXTINPUT:
        for (const PcKey& key : pcKeysForText(event.text.text)) events.push_back(Event::typed(key));
        break;
      case SDL_MOUSEMOTION:
        events.push_back(pointerAt(event.motion.x, event.motion.y));
        break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        events.push_back(Event::commanded(Command::redraw));
        break;
      case SDL_DROPFILE:
        if (event.drop.file != nullptr) {
          events.push_back(surfaceDropped(event.drop.file));
          SDL_free(event.drop.file);
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        events.push_back(pointerAt(event.button.x, event.button.y));
        const uint32_t state = SDL_GetMouseState(nullptr, nullptr);
        int buttons = 0;
        if (state & SDL_BUTTON_LMASK) buttons |= platform::kLeftButton;
        if (state & SDL_BUTTON_RMASK) buttons |= platform::kRightButton;
        events.push_back(Event::buttonsAre(buttons, event.type == SDL_MOUSEBUTTONDOWN));
        break;
      }
      default:
        break;
    }
  }

  void handleWindowEvent(const SDL_WindowEvent& event, std::vector<Event>& events) {
    switch (event.event) {
      case SDL_WINDOWEVENT_CLOSE:
        events.push_back(Event::commanded(Command::end));
        break;
      case SDL_WINDOWEVENT_ENTER:
      case SDL_WINDOWEVENT_LEAVE:
        events.push_back(Event::pointerInside(event.event == SDL_WINDOWEVENT_ENTER));
        break;
      case SDL_WINDOWEVENT_EXPOSED:
      case SDL_WINDOWEVENT_SIZE_CHANGED:
      case SDL_WINDOWEVENT_RESTORED:
        // Redraw at once: a resize must not wait for the program to poll.
        events.push_back(output());
        break;
      default:
        break;
    }
  }

  void handleKey(const SDL_Keysym& keysym, std::vector<Event>& events) {
    switch (hostCommandFor(keysym.sym, keysym.mod)) {
      case HostCommand::toggleFullscreen:
        setFullscreen(!fullscreen());
        events.push_back(output());
        return;
      case HostCommand::saveSnapshot:
        events.push_back(Event::commanded(Command::snapshot));
        return;
      case HostCommand::clip:
        events.push_back(Event::commanded(Command::clip));
        return;
      case HostCommand::none:
        break;
    }
    if (auto key = pcKeyForKeyDown(keysym.sym, keysym.mod)) events.push_back(Event::typed(*key));
  }

  // A path as the user knows it: from the folder taluko started in when it
  // lies inside, else whole.
  std::string shownName(const std::filesystem::path& path) const {
    const std::filesystem::path relative = path.lexically_relative(startFolder_);
    if (relative.empty() || *relative.begin() == "..") return path.string();
    return relative.string();
  }

  // A file dropped on the window: the surface from the next view on when it
  // is one; the notice says which.
  Event surfaceDropped(const char* file) {
    const std::filesystem::path path(file);
    const std::string name = path.filename().string();
    std::string why = "cannot be taken by this window";
    if (useSurface_ && useSurface_(path, why)) {
      return Event::commanded(Command::notice, 0, "surface " + name + " from the next view on");
    }
    return Event::commanded(Command::notice, 0, name + " not taken: it " + why);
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

  // The pointer at window coordinates (x, y), over the picture as last placed.
  Event pointerAt(int windowX, int windowY) const {
    // Window coordinates to output pixels (they differ on high-DPI screens).
    int windowWidth = 1, windowHeight = 1, outputWidth = 1, outputHeight = 1;
    SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
    SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
    return Event::pointerAt(outputToScreen(placement_, windowX * outputWidth / std::max(windowWidth, 1),
                                           windowY * outputHeight / std::max(windowHeight, 1)));
  }

  Clock::time_point started_{};
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  Picture picture_;
  NoticeOverlay notice_;
  PictureSpot spot_{0, 0, kDisplayWidth, kDisplayHeight, 1, false};  // where the last frame went
  Placement placement_{0, 0, kDisplayWidth, kDisplayHeight, 1, false};
  bool cursorHidden_ = false;
  uint64_t refreshPeriod_ = FrameClock::k60Hz;
  std::filesystem::path snapshotFolder_ = "screenshots";
  std::filesystem::path startFolder_ = ".";
  std::function<bool(const std::filesystem::path&, std::string&)> useSurface_;
  ScalingChoice scaling_ = ScalingChoice::automatic;
  int windowedWidth_ = kDisplayWidth, windowedHeight_ = kDisplayHeight;
  int windowedX_ = 0, windowedY_ = 0;
  bool coveringScreen_ = false;  // fullscreen without a window manager
  WindowSettings settings_;
  uint64_t noticesTold_ = 0;
  std::string told_;  // for the next wait
  std::string title_ = kTitle;
  // Read by the benchmarks from another thread.
  std::atomic<uint64_t> framesPresented_{0};
  std::atomic<uint64_t> turntableSteps_{0};
  std::atomic<uint64_t> rowsConverted_{0};
};

WindowToolkit windowToolkit;
InteractiveHost windowHost(windowToolkit);
ClipRecorder windowClip(windowHost);

}  // namespace

bool openWindow(const WindowOptions& options, std::string& error) {
  if (!windowToolkit.open(options, error)) return false;
  windowHost.setFramePeriod(windowToolkit.refreshPeriod());
  const Event output = windowToolkit.output();
  windowHost.outputIs(output.width, output.height, output.scaling);
  windowHost.setSnapshotEncoder([] { return fileio::encodeIndexedPng(snapshot()); });
  windowHost.presentNow();
  return true;
}

int runInWindow(const std::function<void()>& program) { return windowHost.run(program); }

void holdFinalScreen() { windowHost.holdFinalScreen(); }

bool endedFromOutside() { return windowHost.endAsked(); }

void closeWindow() { windowToolkit.close(); }

void noticeInWindow(const std::string& text) { windowToolkit.tell(text); }

WindowStats windowStats() { return windowToolkit.stats(); }

WindowSettings windowSettings() { return windowToolkit.settings(); }

}  // namespace host
