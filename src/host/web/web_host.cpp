// The web host (see web_host.h): the clock, the waits, the frames and the
// input of the page, on emscripten's html5.h and the page's script (page.js).
#include "host/web/web_host.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "host/kit/kit.h"
#include "host/kit/snapshot_name.h"
#include "host/web/page_api.h"
#include "host/web/web_keys.h"
#include "platform/cp437.h"
#include "platform/display.h"

namespace host {
namespace {

// A program that only polls still yields to the browser this often.
constexpr uint64_t kLongestBusy = 16'000;
// The most a clip keeps on the page: its bytes stay in the program's memory
// (32 MB, which does not grow) until it is saved, and the buffer that holds
// them may double once more before then.
constexpr int kClipMegabytes = 6;
constexpr const char* kCanvas = "#screen";

// Suspends the program until `milliseconds` passed (never, when negative) or
// the page's input wakes it (page.js).
EM_ASYNC_JS(void, pageWait, (double milliseconds), {
  await Module.talukoPage.wait(milliseconds);
});

// Suspends the program until the browser's next animation frame (returns 1)
// or the page's input wakes it first (returns 0).
EM_ASYNC_JS(int, pageFrame, (), {
  return await Module.talukoPage.frame();
});

// `count` attributes (an even number) as the canvas's pixels, two at a time
// through a table of every pair. Kept out of line: the host's functions
// that may wait are instrumented for ASYNCIFY, and this loop is not.
[[gnu::noinline]] void toRgba(const uint8_t* attributes, size_t count, const std::array<uint32_t, 16>& rgba,
                              uint32_t* out) {
  std::array<uint64_t, 256> pairs;
  for (size_t i = 0; i < pairs.size(); ++i) {
    pairs[i] = static_cast<uint64_t>(rgba[i >> 4]) << 32 | rgba[i & 15];
  }
  for (size_t i = 0; i < count; i += 2) {
    const uint64_t pair = pairs[(attributes[i] & 15u) | (attributes[i + 1] & 15u) << 4];
    std::memcpy(out + i, &pair, 8);
  }
}

// The page's toolkit: the browser's clock, its input through html5.h and
// page.js, and the canvas, under the kit's interactive host.
class PageToolkit : public Toolkit {
 public:
  uint64_t now() override {
    const double micros = (emscripten_get_now() - startMs_) * 1000.0;
    return micros > 0 ? static_cast<uint64_t>(micros) : 0;
  }

  // A wait for a frame waits for the browser's next animation frame. A
  // program that only polls still yields to the browser every kLongestBusy.
  Woken wait(uint64_t until, bool frame) override {
    Woken woken;
    const uint64_t t = now();
    if (frame) {
      woken.timeCame = pageFrame() != 0;
      lastYield_ = now();
    } else if (until == kForever) {
      pageWait(-1.0);
      lastYield_ = now();
    } else if (until > t || t - lastYield_ >= kLongestBusy) {
      pageWait(until > t ? static_cast<double>(until - t) / 1000.0 : 0.0);
      lastYield_ = now();
    }
    if (!frame) woken.timeCame = until != kForever && now() >= until;
    woken.events.swap(input_);
    return woken;
  }

  // The display through the DAC onto the canvas, at the size it is shown
  // in device pixels where it is smoothed (the kit averages it, and the
  // browser shows it 1:1), else as it is (the page's style scales it by
  // the whole multiple): only the rectangle that changed since the last
  // frame shown (all of it when the colours or the size changed).
  void present(const Presented& p) override {
    for (size_t i = 0; i < words_.size(); ++i) {
      // The canvas's bytes in memory order: red, green, blue, alpha.
      words_[i] = 0xFF000000u | static_cast<uint32_t>(p.colours[i].blue) << 16 |
                  static_cast<uint32_t>(p.colours[i].green) << 8 | p.colours[i].red;
    }
    pictureStale_ = true;
    const Placement& at = p.placement;
    const ScaledSize size = at.smooth ? ScaledSize{at.width, at.height, 1, true} : ScaledSize{};
    if (p.whole) scaled_.invalidate();
    const PixelRect rect = scaled_.update(p.frame, words_, std::nullopt, size, p.changed, p.columns);
    EM_ASM({ Module.talukoPage.present($0, $1, $2, $3, $4, $5, $6, $7, $8, $9); }, scaled_.pixels().data(),
           scaled_.width(), scaled_.height(), rect.x, rect.y, rect.width, rect.height, p.frame.width, p.frame.height,
           p.pointerShown);
  }

  // The frame last presented as it is, one canvas pixel a display pixel,
  // in the canvas's bytes (for the page's #picture, read when wanted).
  const uint32_t* picture() {
    if (pictureStale_ && host_ != nullptr) {
      const platform::Frame& frame = host_->presentedFrame();
      const size_t count = frame.pixels.size() & ~size_t{1};
      picture_.resize(frame.pixels.size());
      toRgba(frame.pixels.data(), count, words_, picture_.data());
      if (count < frame.pixels.size()) picture_.back() = words_[frame.pixels.back() & 15u];
      pictureStale_ = false;
    }
    return picture_.data();
  }

  // Tells window.taluko what moved: the turntable, the screen's text and
  // the state at a key wait (with ?trace, the key wait's marks first), the
  // end.
  void show(const HostState& state) override {
    if (state.ended) {
      if (!endTold_) EM_ASM({ Module.talukoPage.ended($0); }, state.exitStatus);
      endTold_ = true;
      return;
    }
    endTold_ = false;
    // A run-time error's report, as the machine said it, for the page's words.
    if (!state.errorReport.empty() && state.errorReport != errorReport_) pageSaysError(state.errorReport);
    errorReport_ = state.errorReport;
    if (state.keyWaits == 0) {
      markedKeyWaits_ = 0;
      text_.clear();
    }
    // For scripts that time the program against its trace, on the trace's
    // clock: the start of the wait before the frame is shown, and once it is.
    if (state.waitingForUser && platform::tracing() && state.keyWaits != markedKeyWaits_) {
      markedKeyWaits_ = state.keyWaits;
      EM_ASM(
          {
            performance.mark('taluko-key-wait-start', {detail : $0});
            performance.mark('taluko-key-wait', {detail : $1});
          },
          static_cast<double>(state.keyWaitStartedAt), static_cast<double>(now()));
    }
    const TurntableShown turntable{state.turning, state.direction, state.framesPerStep, state.steps};
    if (turntable != turntable_) {
      turntable_ = turntable;
      EM_ASM({ Module.talukoPage.setTurntable($0, $1, $2, $3); }, turntable.running, turntable.direction,
             turntable.framesPerStep, static_cast<double>(turntable.steps));
    }
    if (state.waitingForUser && state.screenText != text_) {
      text_ = state.screenText;
      EM_ASM({ Module.talukoPage.setText(UTF8ToString($0)); }, text_.c_str());
    }
    // With the wait, the prompt's entry as typed so far, as the prompt's
    // key wait after each key has it, and the angle of the view shown (the
    // live region's, from the kit's turntable).
    const char* word = state.waitingForUser ? "waiting" : "running";
    const Turntable fresh;
    const Turntable& table = host_ != nullptr ? host_->feed().turntable() : fresh;
    std::string entry = entry_;
    if (state.waiting != Waiting::prompt) {
      entry.clear();
    } else if (state.waitingForUser && host_ != nullptr && host_->feed().inKeyWait()) {
      entry = platform::cp437ToUtf8(table.entry());
    }
    if (word != word_ || state.keyWaits != keyWaits_ || state.waiting != waiting_ || entry != entry_) {
      word_ = word;
      keyWaits_ = state.keyWaits;
      waiting_ = state.waiting;
      entry_ = entry;
      const std::string name(waitingName(state.waiting));
      EM_ASM({ Module.talukoPage.setState(UTF8ToString($0), $1, UTF8ToString($2), UTF8ToString($3), $4, $5); },
             word, keyWaits_, name.c_str(), entry_.c_str(), table.lastAngle().has_value(),
             table.lastAngle().value_or(0));
    }
  }

  // A clip (a .gif) goes to the page's script, which offers it as a
  // download named as a snapshot is (taluko-0001.gif) and copies it out at
  // once; nothing else is saved here (the page makes its own snapshots).
  Saved save(std::string_view suggested, std::string_view bytes) override {
    if (!suggested.ends_with(".gif")) return {"", "the page keeps no files"};
    const std::string name = snapshotFileName(++clips_, ".gif");
    EM_ASM({ Module.talukoPage.savedClip(UTF8ToString($0), $1, $2); }, name.c_str(), bytes.data(), bytes.size());
    return {name, ""};
  }

  // The clock starts with every run of `host`, whose kit the page's state
  // reads; the page's events are taken from the
  // first on (each one once: the browser adds a listener at every
  // registration).
  void start(const InteractiveHost& host) {
    host_ = &host;
    startMs_ = emscripten_get_now();
    lastYield_ = 0;
    if (listening_) return;
    listening_ = true;
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, onKeyDown);
    emscripten_set_mousemove_callback(kCanvas, this, true, onMouse);
    emscripten_set_mousedown_callback(kCanvas, this, true, onMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, true, onMouseUp);
  }

  // Input from the page's script (its keypad, buttons, taps) or the
  // browser: kept for the host's wait, which it wakes.
  void take(Event event) {
    input_.push_back(std::move(event));
    EM_ASM({ Module.talukoPage.wake(); });
  }

 private:
  static EM_BOOL onKeyDown(int, const EmscriptenKeyboardEvent* event, void* data) {
    const WebModifiers modifiers{event->shiftKey != 0, event->ctrlKey != 0, event->altKey != 0, event->metaKey != 0};
    const auto key = pcKeyForWebKey(event->key, modifiers);
    if (!key) return false;
    static_cast<PageToolkit*>(data)->take(Event::typed(*key));
    return true;
  }

  static EM_BOOL onMouse(int, const EmscriptenMouseEvent* event, void* data) {
    static_cast<PageToolkit*>(data)->takeMouse(*event, true);
    return false;
  }

  static EM_BOOL onMouseUp(int, const EmscriptenMouseEvent* event, void* data) {
    static_cast<PageToolkit*>(data)->takeMouse(*event, false);
    return false;
  }

  // The pointer over the canvas as screen pixels (640 x 480 in every mode),
  // the buttons as the driver's mask.
  void takeMouse(const EmscriptenMouseEvent& event, bool onCanvas) {
    if (onCanvas) {
      double width = 0, height = 0;
      emscripten_get_element_css_size(kCanvas, &width, &height);
      if (width >= 1 && height >= 1) {
        input_.push_back(Event::pointerAt(pictureToScreen(static_cast<double>(event.targetX),
                                                          static_cast<double>(event.targetY), width, height)));
      }
    }
    int buttons = 0;
    if (event.buttons & 1) buttons |= platform::kLeftButton;
    if (event.buttons & 2) buttons |= platform::kRightButton;
    take(Event::buttonsAre(buttons, buttons != 0));
  }

  struct TurntableShown {
    bool running = false;
    int direction = 1;
    int framesPerStep = 1;
    uint64_t steps = 0;
    bool operator==(const TurntableShown&) const = default;
  };

  const InteractiveHost* host_ = nullptr;
  double startMs_ = 0;
  int clips_ = 0;
  uint64_t lastYield_ = 0;
  bool listening_ = false;
  std::vector<Event> input_;
  // The picture as shown (page.js puts it from here), and as it is (made
  // when read).
  ScaledPicture scaled_;
  std::array<uint32_t, 16> words_{};
  std::vector<uint32_t> picture_;
  bool pictureStale_ = false;
  // What window.taluko was told last.
  std::string word_ = "loading";
  int keyWaits_ = 0;
  Waiting waiting_ = Waiting::running;
  int markedKeyWaits_ = 0;
  std::string entry_;
  std::string text_;
  std::string errorReport_;
  TurntableShown turntable_;
  bool endTold_ = false;
};

PageToolkit pageToolkit;
InteractiveHost webHost(pageToolkit);
ClipRecorder pageClip(webHost, kClipMegabytes);
std::ostringstream traceText;
std::string traceCopy;

}  // namespace

int runOnPage(const std::function<void()>& program) {
  const auto started = [] {
    if (EM_ASM_INT({ return Module.talukoPage.tracing() ? 1 : 0; })) platform::setTrace(&traceText);
    pageToolkit.start(webHost);
  };
  // The address's view (?surface=NAME&angle=A[&turntable], read by page.js).
  const int angle = EM_ASM_INT({
    const angle = Module.talukoPage.linkAngle();
    return angle === null ? 0 : angle;
  });
  webHost.goToView(angle, EM_ASM_INT({ return Module.talukoPage.linkTurntable() ? 1 : 0; }) != 0);
  for (;;) {
    webHost.run(program, started);
    webHost.awaitRunAgain();
    traceText.str("");
  }
}

}  // namespace host

// The stage's room is now width x height device pixels (page.js layout).
extern "C" EMSCRIPTEN_KEEPALIVE void talukoOutput(int width, int height) {
  host::pageToolkit.take(host::Event::outputOf(width, height, host::defaultScaling(width, height)));
}

// The frame last presented, as it is, in RGBA (page.js layout's #picture).
extern "C" EMSCRIPTEN_KEEPALIVE const uint32_t* talukoPicture() { return host::pageToolkit.picture(); }

// The page's Turntable button (page.js): does what F9 does.
extern "C" EMSCRIPTEN_KEEPALIVE void talukoTurntable() {
  host::pageToolkit.take(host::Event::commanded(host::Command::turntable));
}

// Where the canvas goes in a stage of width x height device pixels (page.js
// layout), for a picture of pictureWidth x pictureHeight: x, y, width,
// height, prescale and smoothing (1 or 0), as host::place in the default
// mode gives them, in six ints.
extern "C" EMSCRIPTEN_KEEPALIVE const int* talukoLayout(int width, int height, int pictureWidth, int pictureHeight) {
  static int out[6];
  const host::Placement p =
      host::place(host::defaultScaling(width, height), width, height, pictureWidth, pictureHeight);
  out[0] = p.x;
  out[1] = p.y;
  out[2] = p.width;
  out[3] = p.height;
  out[4] = p.prescale;
  out[5] = p.smooth ? 1 : 0;
  return out;
}

// The page's Record and Stop, and Shift+F12 (page.js): starts or stops a clip.
extern "C" EMSCRIPTEN_KEEPALIVE void talukoClip() {
  host::pageToolkit.take(host::Event::commanded(host::Command::clip));
}

// How the clip stands, for window.taluko.clip: recording (1 or 0), its whole
// seconds, frames and bytes, and the most megabytes a clip keeps here.
extern "C" EMSCRIPTEN_KEEPALIVE const double* talukoClipState() {
  static double out[5];
  out[0] = host::pageClip.recording() ? 1 : 0;
  out[1] = host::pageClip.seconds();
  out[2] = host::pageClip.frames();
  out[3] = static_cast<double>(host::pageClip.bytes());
  out[4] = host::kClipMegabytes;
  return out;
}

// A tap or click on the picture.
extern "C" EMSCRIPTEN_KEEPALIVE void talukoTap() { host::pageToolkit.take(host::Event::commanded(host::Command::tap)); }

// The page's Run again, after the end.
extern "C" EMSCRIPTEN_KEEPALIVE void talukoRunAgain() {
  host::pageToolkit.take(host::Event::commanded(host::Command::runAgain));
}

// The last angle the program took at its prompt (0: none yet), for the
// page's Link.
extern "C" EMSCRIPTEN_KEEPALIVE int talukoAngle() { return host::webHost.feed().turntable().lastAngle().value_or(0); }

// `size` bytes of room for the page to write a file into (talukoSurfaceFault).
extern "C" EMSCRIPTEN_KEEPALIVE char* talukoRoom(size_t size) {
  static std::vector<char> room;
  room.resize(size + 1);
  return room.data();
}

// The trace so far, for page.js (window.taluko.trace).
extern "C" EMSCRIPTEN_KEEPALIVE const char* talukoTrace() {
  host::traceCopy = host::traceText.str();
  return host::traceCopy.c_str();
}
