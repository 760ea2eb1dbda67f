// window_timing: what the window host costs, measured on a real display.
//
// Three figures, each printed as one line "name value unit":
//   startup_to_first_frame  from --launched (or main) to the first frame shown
//   fade_64_steps           wall time of a fade in of 64 steps of 10,000 us
//   key_wait_cpu            CPU time per wall time while the program polls an
//                           empty keyboard, in percent of one core
// and with --intro DIR a fourth:
//   intro_timed             wall time of the start-up with the intro, two keys
//                           typed ahead so that only its fades and scroll take
//                           time: 64 x 10,000 + 88 x 2,500 + 64 x 20,000 +
//                           64 x 10,000 us = 2.78 s nominal
// and with --turntable DIR two more, the demo in DIR turning on the
// turntable (F9 at its first view) for the --wait time:
//   turntable_fps           frames presented per second while it turns
//   turntable_cpu           CPU time per wall time meanwhile
//   turntable_rows          frame rows converted and uploaded a frame
//   views_cpu               what the views alone cost at that rate: views
//                           of every angle drawn beforehand as the viewer
//                           draws them, nothing presented
// Run by bench/window/run.sh, which starts a virtual display for it.
#include <SDL.h>
#include <sys/resource.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

#include "driver/driver.h"
#include "palette/palette.h"
#include "viewer/viewer.h"
#include "platform/display.h"
#include "platform/platform.h"
#include "host/window/window.h"

namespace {

constexpr const char* kUsage =
    "Usage: window_timing [--launched NANOSECONDS] [--wait SECONDS] [--intro DIR]\n"
    "Opens the Taluko window and measures the start-up to the first frame, a\n"
    "fade of 64 steps of 10,000 us, and the CPU used at a key wait.\n"
    "\n"
    "  --launched NS  the launch time (date +%s%N) to measure the start-up from;\n"
    "                 default: the start of main\n"
    "  --wait SECONDS how long to sit at the key wait (default 5)\n"
    "  --intro DIR    also time the intro, played in DIR (the demo's data files)\n"
    "  --turntable DIR  also turn the demo in DIR on the turntable for the wait's length\n"
    "  --help         this text\n";

constexpr int16_t kStepDelay = 10000;
constexpr double kFadeMicros = 64.0 * kStepDelay;
constexpr double kIntroMicros = 64.0 * 10000 + 88.0 * 2500 + 64.0 * 20000 + 64.0 * 10000;

uint64_t realtimeNanos() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count());
}

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A picture with all sixteen attributes, for the fade to move.
void drawBars() {
  platform::setScreenMode(12);
  for (int16_t attribute = 0; attribute < 16; ++attribute) {
    platform::fillBox(static_cast<int16_t>(attribute * 40), 0, static_cast<int16_t>(attribute * 40 + 39), 479,
                      attribute);
  }
  palette::createSharedPalette();
  int16_t first = 0, last = 15;
  palette::readDacRange(first, last);
}

constexpr int kViewRounds = 5;

// One view of `steps` tens of degrees as the viewer loop draws it, without
// its prompt and key wait.
void drawView(int16_t steps) {
  platform::setScreenMode(viewer::settings().viewScreenMode);
  platform::clearScreen();
  viewer::setViewSteps(steps);
  platform::closeFile(1);
  platform::openFile("3D.DAT", 'I', 1);
  viewer::setShadePalette();
  viewer::buildFaces();
  viewer::sortFaces(viewer::faceCount());
  viewer::drawFaces();
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int usageError(const std::string& message) {
  std::fprintf(stderr, "window_timing: %s (try 'window_timing --help')\n", message.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t mainNanos = realtimeNanos();
  uint64_t launchedNanos = mainNanos;
  double waitSeconds = 5;
  std::string introDir, turntableDir;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if ((arg == "--intro" || arg == "--turntable") && i + 1 < argc) {
      std::string& dir = arg == "--intro" ? introDir : turntableDir;
      dir = argv[++i];
      if (access((dir + (arg == "--intro" ? "/DORAVIN.SPR" : "/3D.DAT")).c_str(), R_OK) != 0) {
        return usageError(std::string(arg) + " wants a folder with the demo's data files, not '" + dir + "'");
      }
      continue;
    }
    if ((arg == "--launched" || arg == "--wait") && i + 1 < argc) {
      char* end = nullptr;
      const char* value = argv[++i];
      if (arg == "--launched") {
        launchedNanos = std::strtoull(value, &end, 10);
        if (*end != 0 || launchedNanos == 0 || launchedNanos > mainNanos) {
          return usageError("--launched wants a time in nanoseconds before now, not '" + std::string(value) + "'");
        }
      } else {
        waitSeconds = std::strtod(value, &end);
        if (*end != 0 || !(waitSeconds > 0 && waitSeconds <= 600)) {
          return usageError("--wait wants seconds (up to 600), not '" + std::string(value) + "'");
        }
      }
      continue;
    }
    return usageError("unknown or incomplete option '" + std::string(arg) + "'");
  }

  std::string error;
  // The software renderer, as the figures are compared across machines.
  host::WindowOptions options;
  options.softwareRenderer = true;
  if (!host::openWindow(options, error)) {
    std::fprintf(stderr, "window_timing: no display (%s)\n", error.c_str());
    return 1;
  }
  // openWindow returns once the first frame is shown.
  const double startupMs = static_cast<double>(realtimeNanos() - launchedNanos) / 1e6;

  double fadeMs = 0, cpuPercent = 0, introMs = 0, turntableFps = 0, turntableCpu = 0, turntableRows = 0,
         viewMicros = 0;
  uint64_t fadeFrames = 0;
  const int status = host::runInWindow([&] {
    drawBars();
    const uint64_t framesBefore = host::windowStats().framesPresented;
    const auto fadeStart = std::chrono::steady_clock::now();
    palette::fadeIn(kStepDelay);
    fadeMs = secondsSince(fadeStart) * 1e3;
    fadeFrames = host::windowStats().framesPresented - framesBefore;

    // The intro's key wait: readKey until a key comes, typed (as an event
    // the window receives) once the wait is over. The host sleeps in between.
    const auto waitStart = std::chrono::steady_clock::now();
    const double cpuStart = cpuSeconds();
    std::thread typist([&] {
      std::this_thread::sleep_for(std::chrono::duration<double>(waitSeconds));
      SDL_Event event{};
      event.type = SDL_TEXTINPUT;
      std::strcpy(event.text.text, "x");
      SDL_PushEvent(&event);
    });
    while (platform::readKey().empty()) {
    }
    cpuPercent = (cpuSeconds() - cpuStart) / secondsSince(waitStart) * 100;
    typist.join();

    if (!introDir.empty()) {
      if (chdir(introDir.c_str()) != 0) platform::raiseError(platform::kFileNotFound);
      platform::pushKey('x');
      platform::pushKey('x');
      const auto introStart = std::chrono::steady_clock::now();
      driver::startUp();
      introMs = secondsSince(introStart) * 1e3;
    }
    if (!turntableDir.empty()) {
      if (chdir(turntableDir.c_str()) != 0) platform::raiseError(platform::kFileNotFound);
      // The intro typed ahead; then the views' own cost, drawn as the
      // viewer draws them (no key waits, nothing presented); then 10 and
      // F9 at the first view; the window is closed after the wait.
      platform::pushKey('x');
      platform::pushKey('x');
      driver::startUp();
      const double viewsStart = cpuSeconds();
      for (int round = 0; round < kViewRounds; ++round) {
        for (int16_t steps = 1; steps <= 36; ++steps) drawView(steps);
      }
      viewMicros = (cpuSeconds() - viewsStart) * 1e6 / (kViewRounds * 36);
      // Typed as the window receives keys, so the turntable sees the angle.
      SDL_Event text{};
      text.type = SDL_TEXTINPUT;
      std::strcpy(text.text.text, "10");
      SDL_PushEvent(&text);
      SDL_Event enter{};
      enter.type = SDL_KEYDOWN;
      enter.key.keysym.sym = SDLK_RETURN;
      SDL_PushEvent(&enter);
      std::atomic<bool> ended{false};
      std::thread driverOfTheTurn([&] {
        while (host::windowStats().turntableSteps == 0) {
          if (ended) return;
          std::this_thread::sleep_for(std::chrono::milliseconds(500));
          SDL_Event f9{};
          f9.type = SDL_KEYDOWN;
          f9.key.keysym.sym = SDLK_F9;
          if (host::windowStats().turntableSteps == 0) SDL_PushEvent(&f9);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const uint64_t frames = host::windowStats().framesPresented;
        const uint64_t rows = host::windowStats().rowsConverted;
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = cpuSeconds();
        std::this_thread::sleep_for(std::chrono::duration<double>(waitSeconds));
        const double wall = secondsSince(start);
        const uint64_t framesShown = host::windowStats().framesPresented - frames;
        turntableFps = static_cast<double>(framesShown) / wall;
        turntableRows = static_cast<double>(host::windowStats().rowsConverted - rows) /
                        static_cast<double>(std::max<uint64_t>(framesShown, 1));
        turntableCpu = (cpuSeconds() - cpuStart) / wall * 100;
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
      });
      try {
        driver::runViewer();
      } catch (...) {
        ended = true;
        driverOfTheTurn.join();
        throw;
      }
    }
    platform::endProgram();
  });
  host::closeWindow();
  if (status != 0) {
    std::fprintf(stderr, "window_timing: the run ended with status %d\n", status);
    return 1;
  }
  std::printf("startup_to_first_frame %.1f ms (target < 200)\n", startupMs);
  std::printf("fade_64_steps %.1f ms (%.2f%% off 640 ms, target within 2%%; %llu frames shown)\n", fadeMs,
              (fadeMs * 1e3 - kFadeMicros) / kFadeMicros * 100, static_cast<unsigned long long>(fadeFrames));
  std::printf("key_wait_cpu %.2f %% of one core over %.0f s (target <= 0.2)\n", cpuPercent, waitSeconds);
  if (!introDir.empty()) {
    std::printf("intro_timed %.1f ms (%.2f%% off 2780 ms, target within 2%%)\n", introMs,
                (introMs * 1e3 - kIntroMicros) / kIntroMicros * 100);
  }
  if (!turntableDir.empty()) {
    std::printf("turntable_fps %.1f frames a second over %.0f s (target: the display's rate, 60)\n", turntableFps,
                waitSeconds);
    std::printf("turntable_cpu %.1f %% of one core over %.0f s (target <= 10)\n", turntableCpu, waitSeconds);
    std::printf("turntable_rows %.0f of the frame's rows converted a frame\n", turntableRows);
    std::printf("views_cpu %.1f %% of one core at that rate (%.0f us a view; the views' own part of turntable_cpu)\n",
                viewMicros * turntableFps / 1e4, viewMicros);
  }
  return 0;
}
