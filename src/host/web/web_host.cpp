// The web host (see web_host.h): the clock, the waits, the frames and the
// input of the page, on emscripten's html5.h and the page's script (page.js).
#include "host/web/web_host.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "host/turntable.h"
#include "host/web/web_keys.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/pc.h"
#include "platform/screen.h"
#include "viewer/viewer.h"

namespace host {
namespace {

constexpr int kMouseButtons = 2;
constexpr uint64_t kFramePeriod = 1'000'000 / 60;  // microseconds
// A program that only polls still yields to the browser this often.
constexpr uint64_t kLongestBusy = 16'000;
constexpr const char* kCanvas = "#screen";
constexpr std::string_view kPressAnyKey = "Press any key";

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

// Rows `count` from `first`.
struct RowBand {
  int first;
  int count;
};

// The rows from the first to the last where `now` differs from `before`
// (frames of the same size, `width` a multiple of 8), compared eight pixels
// at a time; none when they are the same.
RowBand changedRows(const std::vector<uint8_t>& before, const std::vector<uint8_t>& now, int width) {
  const int rows = static_cast<int>(now.size()) / width;
  const auto rowDiffers = [&](int row) {
    const size_t start = static_cast<size_t>(row) * static_cast<size_t>(width);
    for (size_t i = start; i < start + static_cast<size_t>(width); i += 8) {
      uint64_t a = 0, b = 0;
      std::memcpy(&a, before.data() + i, 8);
      std::memcpy(&b, now.data() + i, 8);
      if (a != b) return true;
    }
    return false;
  };
  int first = 0;
  while (first < rows && !rowDiffers(first)) ++first;
  if (first == rows) return {0, 0};
  int last = rows - 1;
  while (!rowDiffers(last)) --last;
  return {first, last - first + 1};
}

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

class WebHost : public platform::Host {
 public:
  uint64_t now() override {
    const double micros = (emscripten_get_now() - startMs_) * 1000.0;
    return micros > 0 ? static_cast<uint64_t>(micros) : 0;
  }

  void sleepUntil(uint64_t deadline) override {
    publish("running");
    for (;;) {
      uint64_t t = now();
      if (framePending() && t >= nextFrameAt_) present();
      t = now();
      if (t >= deadline) return;
      uint64_t wake = deadline;
      if (framePending()) wake = std::min(wake, nextFrameAt_);
      if (wake > t) waitMicros(wake - t);
    }
  }

  void keyboardEmpty() override {
    if (!platform::keyBufferEmpty()) return;
    if (!inKeyWait_) {
      inKeyWait_ = true;
      ++keyWaits_;
      keyWaitStart_ = now();
    }
    // Unless the turntable turns, the frame goes onto the canvas first:
    // reading where the program waits changes nothing on the screen.
    if (!turntable_.running() && framePending()) present();
    const KeyWait wait = keyWaitShown();
    turntable_.keyWait(wait);
    if (typeLinkKeys(wait)) return;
    if (turntable_.running() && wait == KeyWait::view) {
      turnOneFrame();
      return;
    }
    if (framePending()) present();
    // For scripts that time the program against its trace, on the trace's
    // clock: the start of the wait before the frame is shown, and once it is.
    if (platform::tracing() && keyWaits_ != markedKeyWaits_) {
      markedKeyWaits_ = keyWaits_;
      EM_ASM(
          {
            performance.mark('taluko-key-wait-start', {detail : $0});
            performance.mark('taluko-key-wait', {detail : $1});
          },
          static_cast<double>(keyWaitStart_), static_cast<double>(now()));
    }
    waitKind_ = wait == KeyWait::prompt ? "prompt" : wait == KeyWait::view ? "view" : "key";
    publishText();
    publish("waiting");
    waitMicros(-1);
  }

  void poll() override {
    const uint64_t t = now();
    if (framePending() && t >= nextFrameAt_) present();
    if (t - lastYield_ >= kLongestBusy) waitMicros(0);
  }

  // A run-time error: the message is on the screen; show it until a key.
  // The turntable stops: the next key is the user's.
  void showError() {
    if (turntable_.running()) turntable_.toggle();
    publishTurntable();
    keyTyped_ = false;
    ++keyWaits_;
    present();
    waitKind_ = "error";
    publishText();
    publish("waiting");
    while (!keyTyped_) waitMicros(-1);
    publish("running");
  }

  // The address's view (?surface=NAME&angle=A[&turntable], read by page.js):
  // the keys to type at the key waits up to it, as a user would.
  void takeLink() {
    const int angle = EM_ASM_INT({
      const angle = Module.talukoPage.linkAngle();
      return angle === null ? 0 : angle;
    });
    if (angle == 0) return;
    linkAngle_ = std::to_string(angle);
    linkTurntable_ = EM_ASM_INT({ return Module.talukoPage.linkTurntable() ? 1 : 0; }) != 0;
  }

  // An on-screen key (the page's keypad), by its name as the browser's.
  void pageKey(std::string_view name) {
    const auto key = pcKeyForWebKey(name, WebModifiers{});
    if (!key) return;
    handOver(*key);
    keyTyped_ = true;
    EM_ASM({ Module.talukoPage.wake(); });
  }

  // A tap on the picture: a key (Space) at a key wait other than the prompt.
  void tap() {
    if (state_ != "waiting" || waitKind_ == "prompt") return;
    pageKey(" ");
  }

  // After the end: waits for the page's Run again, then starts the program
  // from the machine's power-on state as a fresh page would.
  void awaitRunAgain() {
    runAgain_ = false;
    while (!runAgain_) waitMicros(-1);
    turntable_ = Turntable{};
    turntableSteps_ = 0;
    keyWaits_ = 0;
    markedKeyWaits_ = 0;
    inKeyWait_ = false;
    keyTyped_ = false;
    shownChanges_ = ~uint64_t{0};
    shownText_.clear();
    waitKind_.clear();
    publishTurntable();
    publish("running");
  }

  int lastAngle() const { return turntable_.lastAngle().value_or(0); }

  void runAgain() {
    runAgain_ = true;
    EM_ASM({ Module.talukoPage.wake(); });
  }

  void start() {
    startMs_ = emscripten_get_now();
    lastYield_ = 0;
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, onKeyDown);
    emscripten_set_mousemove_callback(kCanvas, this, true, onMouse);
    emscripten_set_mousedown_callback(kCanvas, this, true, onMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, true, onMouseUp);
    publish("running");
  }

  // The page's Turntable button: as F9.
  void turntableButton() {
    handOver(*platform::namedKey("F9"));
    EM_ASM({ Module.talukoPage.wake(); });
  }

  void finish(int status) {
    present();
    waitKind_ = "ended";
    publishText();
    state_ = "ended";
    EM_ASM({ Module.talukoPage.ended($0); }, status);
  }

 private:
  // While the turntable turns, only a view's key wait is shown.
  bool framePending() const { return turntable_.showsFrames() && platform::displayChanges() != shownChanges_; }

  // At a view's key wait while the turntable turns: shows the view at the
  // browser's next animation frame, then types the next step when it is due.
  // Input first (F9 among it) returns at once; the program asks again.
  void turnOneFrame() {
    publish("running");
    publishTurntable();
    const bool frame = pageFrame() != 0;
    lastYield_ = now();
    if (!frame || !turntable_.running()) return;
    present();
    const std::vector<platform::PcKey> keys = turntable_.frameShown();
    for (const platform::PcKey& key : keys) platform::pushKey(key.character, key.scanCode);
    if (!keys.empty()) {
      inKeyWait_ = false;
      ++turntableSteps_;
    }
    publishTurntable();
  }

  // Tells window.taluko.turntable whether it turns, its direction, speed and
  // steps, when any of them moved.
  void publishTurntable() {
    const TurntableShown shown{turntable_.running(), turntable_.direction(), turntable_.framesPerStep(),
                               turntableSteps_};
    if (shown == turntableShown_) return;
    turntableShown_ = shown;
    EM_ASM({ Module.talukoPage.setTurntable($0, $1, $2, $3); }, shown.running, shown.direction,
           shown.framesPerStep, static_cast<double>(shown.steps));
  }

  // A key the user typed (or the button), to the program unless the
  // turntable keeps it.
  void handOver(const platform::PcKey& key) {
    if (turntable_.keepsUserKey(key)) {
      publishTurntable();
      return;
    }
    platform::pushKey(key.character, key.scanCode);
    turntable_.keyHandedOver(key);
    inKeyWait_ = false;
  }

  // Waits up to `micros` (negative: until input), then takes the input.
  void waitMicros(int64_t micros) {
    pageWait(micros < 0 ? -1.0 : static_cast<double>(micros) / 1000.0);
    lastYield_ = now();
  }

  // Tells window.taluko the state, the key waits and where the program
  // waits ("key", "prompt", "view", "error"; "" while it runs), when any
  // of them moved.
  void publish(const char* state) {
    if (std::string_view(state) != "waiting") waitKind_.clear();
    if (state == state_ && keyWaits_ == publishedKeyWaits_ && waitKind_ == publishedKind_) return;
    state_ = state;
    publishedKeyWaits_ = keyWaits_;
    publishedKind_ = waitKind_;
    EM_ASM({ Module.talukoPage.setState(UTF8ToString($0), $1, UTF8ToString($2)); }, state, keyWaits_,
           waitKind_.c_str());
  }

  // The text the screen shows, for the page's live region, when it changed.
  void publishText() {
    std::string text;
    for (const std::string& line : platform::textLines()) {
      if (!line.empty()) text += line + '\n';
    }
    if (text == shownText_) return;
    shownText_ = text;
    EM_ASM({ Module.talukoPage.setText(UTF8ToString($0)); }, text.c_str());
  }

  // At a key wait on the way to the address's view: types what a user
  // would (a key at a panel, the angle and Enter at the prompt, F9 at the
  // view for &turntable) and returns true; false once there.
  bool typeLinkKeys(KeyWait wait) {
    if (linkAngle_.empty()) return false;
    if (linkTyped_) {
      linkAngle_.clear();
      if (linkTurntable_ && wait == KeyWait::view) turntable_.toggle();
      publishTurntable();
      return false;
    }
    if (wait == KeyWait::prompt) {
      for (const char c : linkAngle_) handOver({static_cast<uint8_t>(c), platform::scanCodeFor(static_cast<uint8_t>(c))});
      handOver(*platform::namedKey("Enter"));
      linkTyped_ = true;
    } else {
      handOver({' ', platform::scanCodeFor(' ')});
    }
    return true;
  }

  // The display through the DAC onto the canvas: only the band of rows
  // from the first to the last that changed since the last frame shown (all
  // of them when the colours or the size changed).
  void present() {
    const uint64_t t = now();
    nextFrameAt_ += kFramePeriod;
    if (nextFrameAt_ <= t) nextFrameAt_ = t + kFramePeriod;
    shownChanges_ = platform::displayChanges();
    platform::Frame frame = platform::currentFrame();
    const std::array<platform::Rgb, 16> colours = platform::shownColours();
    std::array<uint32_t, 16> rgba{};
    for (size_t i = 0; i < rgba.size(); ++i) {
      // The canvas's bytes in memory order: red, green, blue, alpha.
      rgba[i] = 0xFF000000u | static_cast<uint32_t>(colours[i].blue) << 16 |
                static_cast<uint32_t>(colours[i].green) << 8 | colours[i].red;
    }
    RowBand band{0, frame.height};
    if (rgba == shownRgba_ && frame.width == shown_.width && frame.height == shown_.height) {
      band = changedRows(shown_.pixels, frame.pixels, frame.width);
    }
    pixels_.resize(frame.pixels.size());
    const size_t first = static_cast<size_t>(band.first) * static_cast<size_t>(frame.width);
    const size_t count = static_cast<size_t>(band.count) * static_cast<size_t>(frame.width);
    toRgba(frame.pixels.data() + first, count, rgba, pixels_.data() + first);
    shown_ = std::move(frame);
    shownRgba_ = rgba;
    const platform::MouseState mouse = platform::mouseState();
    EM_ASM({ Module.talukoPage.present($0, $1, $2, $3, $4, $5); }, pixels_.data(), shown_.width, shown_.height,
           band.first, band.count, mouse.installed && mouse.pointerShown);
  }

  static EM_BOOL onKeyDown(int, const EmscriptenKeyboardEvent* event, void* data) {
    auto* self = static_cast<WebHost*>(data);
    const WebModifiers modifiers{event->shiftKey != 0, event->ctrlKey != 0, event->altKey != 0, event->metaKey != 0};
    const auto key = pcKeyForWebKey(event->key, modifiers);
    if (!key) return false;
    self->handOver(*key);
    self->keyTyped_ = true;
    EM_ASM({ Module.talukoPage.wake(); });
    return true;
  }

  static EM_BOOL onMouse(int, const EmscriptenMouseEvent* event, void* data) {
    static_cast<WebHost*>(data)->takeMouse(*event, true);
    return false;
  }

  static EM_BOOL onMouseUp(int, const EmscriptenMouseEvent* event, void* data) {
    static_cast<WebHost*>(data)->takeMouse(*event, false);
    return false;
  }

  // The pointer over the canvas as screen pixels (640 x 480 in every mode),
  // the buttons as the driver's mask (1 left, 2 right).
  void takeMouse(const EmscriptenMouseEvent& event, bool onCanvas) {
    if (onCanvas) {
      double width = 0, height = 0;
      emscripten_get_element_css_size(kCanvas, &width, &height);
      if (width >= 1 && height >= 1) {
        const int x = static_cast<int>(std::floor(static_cast<double>(event.targetX) * 640 / width));
        const int y = static_cast<int>(std::floor(static_cast<double>(event.targetY) * 480 / height));
        platform::moveMouse(std::clamp(x, 0, 639), std::clamp(y, 0, 479));
      }
    }
    int buttons = 0;
    if (event.buttons & 1) buttons |= 1;
    if (event.buttons & 2) buttons |= 2;
    platform::setMouseButtons(buttons);
    EM_ASM({ Module.talukoPage.wake(); });
  }

  double startMs_ = 0;
  uint64_t nextFrameAt_ = 0;
  uint64_t lastYield_ = 0;
  uint64_t keyWaitStart_ = 0;
  uint64_t shownChanges_ = ~uint64_t{0};
  int keyWaits_ = 0;
  int publishedKeyWaits_ = 0;
  int markedKeyWaits_ = 0;
  bool inKeyWait_ = false;
  bool keyTyped_ = false;
  std::string state_ = "loading";
  std::string waitKind_;
  std::string publishedKind_;
  std::string shownText_;
  std::string linkAngle_;
  bool linkTurntable_ = false;
  bool linkTyped_ = false;
  bool runAgain_ = false;
  // The frame on the canvas: its attributes, its colours, and its pixels as
  // the canvas holds them (page.js puts them from here).
  platform::Frame shown_;
  std::array<uint32_t, 16> shownRgba_{};
  std::vector<uint32_t> pixels_;
  struct TurntableShown {
    bool running = false;
    int direction = 1;
    int framesPerStep = 1;
    uint64_t steps = 0;
    bool operator==(const TurntableShown&) const = default;
  };
  Turntable turntable_;
  uint64_t turntableSteps_ = 0;
  TurntableShown turntableShown_;
};

WebHost webHost;
std::ostringstream traceText;
std::string traceCopy;

uint64_t localTimeOfDayMicros() {
  const double ms = emscripten_date_now();
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto micros = static_cast<uint64_t>(std::fmod(ms, 1000.0) * 1000);
  return (static_cast<uint64_t>(local.tm_hour) * 3600 + static_cast<uint64_t>(local.tm_min) * 60 +
          static_cast<uint64_t>(local.tm_sec)) * 1'000'000 + micros;
}

}  // namespace

int runOnPage(const std::function<void()>& program) {
  platform::MachineSettings settings = platform::machineSettings();
  settings.mouseButtons = kMouseButtons;
  platform::configureMachine(settings);
  platform::attachHost(webHost);
  if (EM_ASM_INT({ return Module.talukoPage.tracing() ? 1 : 0; })) platform::setTrace(&traceText);
  webHost.start();
  platform::setTimeOfDayAtStart(localTimeOfDayMicros());
  webHost.takeLink();
  for (;;) {
    platform::resetMachine();
    const int status = platform::runProgram(program, [](const std::string&) {
      platform::printText(kPressAnyKey, true);
      webHost.showError();
    });
    webHost.finish(status);
    webHost.awaitRunAgain();
    traceText.str("");
    platform::setTimeOfDayAtStart(localTimeOfDayMicros());
  }
}

}  // namespace host

// The page's Turntable button (page.js): does what F9 does.
extern "C" EMSCRIPTEN_KEEPALIVE void talukoTurntable() { host::webHost.turntableButton(); }

// The page's keypad: a key by its character ('0'..'9', '-'; 8 Backspace,
// 13 Enter).
extern "C" EMSCRIPTEN_KEEPALIVE void talukoKey(int character) {
  if (character == 8) host::webHost.pageKey("Backspace");
  else if (character == 13) host::webHost.pageKey("Enter");
  else if (character > 32 && character < 127) host::webHost.pageKey(std::string(1, static_cast<char>(character)));
}

// The last angle the program took at its prompt (0: none yet), for the
// page's Link.
extern "C" EMSCRIPTEN_KEEPALIVE int talukoAngle() { return host::webHost.lastAngle(); }

// `size` bytes of room for the page to write a file into (talukoSurfaceFault).
extern "C" EMSCRIPTEN_KEEPALIVE char* talukoRoom(size_t size) {
  static std::vector<char> room;
  room.resize(size + 1);
  return room.data();
}

// A tap or click on the picture.
extern "C" EMSCRIPTEN_KEEPALIVE void talukoTap() { host::webHost.tap(); }

// The page's Run again, after the end.
extern "C" EMSCRIPTEN_KEEPALIVE void talukoRunAgain() { host::webHost.runAgain(); }

// Why the `size` bytes at `bytes` could not be a surface ("" when they
// could), for the page's chooser and drop (viewer::surfaceFault).
extern "C" EMSCRIPTEN_KEEPALIVE const char* talukoSurfaceFault(const char* bytes, size_t size) {
  static std::string fault;
  fault = viewer::surfaceFault(std::string_view(bytes, size));
  return fault.c_str();
}

// The trace so far, for page.js (window.taluko.trace).
extern "C" EMSCRIPTEN_KEEPALIVE const char* talukoTrace() {
  host::traceCopy = host::traceText.str();
  return host::traceCopy.c_str();
}
