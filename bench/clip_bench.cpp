// The clip's cost for the turntable: the bundled surface at 40 and at 50,
// one step of the turn apart, as the display shows them.
// - Clip/write/turntable-step: encoding one view after the other (the
//   rectangle that changed), as GifWriter does for each frame of a clip;
//   bytes_per_frame is what the frame adds to the GIF.
// - Clip/write/first-frame: the whole picture, as a clip's first frame.
// - Clip/show/unchanged: a frame that shows what the last one shows (the
//   display's count moved, its picture did not): compared, then merged.
// - Clip/show/turntable-60Hz: the two views by turns at 60 frames a second
//   into a Clip, which leaves out the frames within 2 cs of the one before;
//   bytes_per_second is the clip's growth at that rate.
// A missing data file stops the program with the file services' message.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <span>
#include <vector>

#include "driver/driver.h"
#include "host/kit/clip.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/screen.h"
#include "viewer/viewer.h"

namespace {

namespace fs = std::filesystem;

fs::path dataDir() {
  if (const char* source = std::getenv("TALUKO_SOURCE")) return fs::path(source) / "data";
  return fs::path(__FILE__).parent_path().parent_path() / "data";
}

struct Shown {
  platform::Frame frame;
  host::ClipColours colours;
};

// The display after a view of the bundled surface at `angle`.
Shown viewAt(int16_t angle) {
  const fs::path previous = fs::current_path();
  fs::current_path(dataDir());
  platform::resetMachine();
  platform::setScreenMode(12);
  viewer::createArrays();
  viewer::setSettings(viewer::ViewerSettings{});
  viewer::setViewSteps(driver::viewStepsFor(angle));
  viewer::setShadePalette();
  platform::clearScreen();
  platform::openFile("3D.DAT", 'I', 1);
  viewer::buildFaces();
  viewer::sortFaces(viewer::faceCount());
  viewer::drawFaces();
  platform::closeAllFiles();
  fs::current_path(previous);
  return {platform::currentFrame(), platform::shownColours()};
}

const std::vector<Shown>& views() {
  static const std::vector<Shown> kViews = {viewAt(40), viewAt(50)};
  return kViews;
}

bool discard(std::span<const uint8_t>) { return true; }

void BM_WriteTurntableStep(benchmark::State& state) {
  host::GifWriter writer(discard);
  writer.add(views()[0].frame, views()[0].colours);
  writer.lasts(2);
  uint64_t bytes = writer.bytes();
  size_t next = 1;
  for (auto _ : state) {
    writer.add(views()[next].frame, views()[next].colours);
    writer.lasts(2);
    next ^= 1;
  }
  state.counters["bytes_per_frame"] =
      benchmark::Counter(double(writer.bytes() - bytes) / double(state.iterations()));
}

void BM_WriteFirstFrame(benchmark::State& state) {
  uint64_t bytes = 0;
  for (auto _ : state) {
    host::GifWriter writer(discard);
    writer.add(views()[1].frame, views()[1].colours);
    writer.lasts(2);
    bytes = writer.bytes();
  }
  state.counters["bytes"] = benchmark::Counter(double(bytes));
}

void BM_ShowUnchanged(benchmark::State& state) {
  host::Clip clip(discard);
  clip.show(views()[0].frame, views()[0].colours, 0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(clip.show(views()[0].frame, views()[0].colours, 1'000'000));
  }
}

void BM_ShowTurntableAt60Hz(benchmark::State& state) {
  constexpr uint64_t kFrame = 1'000'000 / 60;
  auto clip = std::make_unique<host::Clip>(discard);
  uint64_t at = 0, bytes = 0, micros = 0;
  size_t next = 0;
  for (auto _ : state) {
    if (!clip->show(views()[next].frame, views()[next].colours, at)) {
      bytes += clip->bytes();
      micros += at;
      clip = std::make_unique<host::Clip>(discard);
      at = 0;
      clip->show(views()[next].frame, views()[next].colours, at);
    }
    at += kFrame;
    next ^= 1;
  }
  bytes += clip->bytes();
  micros += at;
  state.counters["bytes_per_second"] = benchmark::Counter(double(bytes) * 1e6 / double(micros));
}

BENCHMARK(BM_WriteTurntableStep)->Name("Clip/write/turntable-step")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteFirstFrame)->Name("Clip/write/first-frame")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShowUnchanged)->Name("Clip/show/unchanged")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShowTurntableAt60Hz)->Name("Clip/show/turntable-60Hz")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
