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
// Run by bench/window/run.sh, which starts a virtual display for it.
#include <sys/resource.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "driver/driver.h"
#include "palette/palette.h"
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
  std::string introDir;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--intro" && i + 1 < argc) {
      introDir = argv[++i];
      if (access((introDir + "/DORAVIN.SPR").c_str(), R_OK) != 0) {
        return usageError("--intro wants a folder with the demo's data files, not '" + introDir + "'");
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
  if (!host::openWindow(error)) {
    std::fprintf(stderr, "window_timing: no display (%s)\n", error.c_str());
    return 1;
  }
  // openWindow returns once the first frame is shown.
  const double startupMs = static_cast<double>(realtimeNanos() - launchedNanos) / 1e6;

  double fadeMs = 0, cpuPercent = 0, introMs = 0;
  uint64_t fadeFrames = 0;
  const int status = host::runInWindow([&] {
    drawBars();
    const uint64_t framesBefore = host::windowStats().framesPresented;
    const auto fadeStart = std::chrono::steady_clock::now();
    palette::fadeIn(kStepDelay);
    fadeMs = secondsSince(fadeStart) * 1e3;
    fadeFrames = host::windowStats().framesPresented - framesBefore;

    // The intro's key wait: readKey until a key comes (none will).
    const auto waitStart = std::chrono::steady_clock::now();
    const double cpuStart = cpuSeconds();
    while (secondsSince(waitStart) < waitSeconds && platform::readKey().empty()) {
    }
    cpuPercent = (cpuSeconds() - cpuStart) / secondsSince(waitStart) * 100;

    if (!introDir.empty()) {
      if (chdir(introDir.c_str()) != 0) platform::raiseError(platform::kFileNotFound);
      platform::pushKey('x');
      platform::pushKey('x');
      const auto introStart = std::chrono::steady_clock::now();
      driver::startUp();
      introMs = secondsSince(introStart) * 1e3;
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
  std::printf("key_wait_cpu %.2f %% of one core over %.0f s (target < 2)\n", cpuPercent, waitSeconds);
  if (!introDir.empty()) {
    std::printf("intro_timed %.1f ms (%.2f%% off 2780 ms, target within 2%%)\n", introMs,
                (introMs * 1e3 - kIntroMicros) / kIntroMicros * 100);
  }
  return 0;
}
