// The viewer's steps before the drawing, each on its own, for the bundled
// surface at 45: reading the file's numbers, building the faces (the file
// reopened first, as a view does) and sorting them (the table as buildFaces
// leaves it, put back before each sort). A missing data file stops the
// program with the file services' message.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "driver/driver.h"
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

// From the data folder, with the viewer set up for a view at 45 (the caller
// goes back to `previous`).
struct ViewSetUp {
  fs::path previous = fs::current_path();
  ViewSetUp() {
    fs::current_path(dataDir());
    platform::resetMachine();
    platform::setScreenMode(12);
    viewer::createArrays();
    viewer::setSettings(viewer::ViewerSettings{});
    viewer::setViewSteps(driver::viewStepsFor(45));
  }
  ~ViewSetUp() {
    platform::closeAllFiles();
    fs::current_path(previous);
  }
  static void reopen() {
    platform::closeFile(1);
    platform::openFile("3D.DAT", 'I', 1);
  }
};

void BM_ReadNumbers(benchmark::State& state) {
  ViewSetUp setUp;
  for (auto _ : state) {
    ViewSetUp::reopen();
    int32_t sum = 0;
    for (int i = 0; i < 1440; ++i) sum += platform::readFileNumber(1);
    benchmark::DoNotOptimize(sum);
  }
}

void BM_BuildFaces(benchmark::State& state) {
  ViewSetUp setUp;
  for (auto _ : state) {
    ViewSetUp::reopen();
    viewer::buildFaces();
    benchmark::DoNotOptimize(viewer::faces().data());
  }
}

void BM_SortFaces(benchmark::State& state) {
  ViewSetUp setUp;
  ViewSetUp::reopen();
  viewer::buildFaces();
  const int16_t count = viewer::faceCount();
  const std::vector<viewer::FaceRecord> built(viewer::faces().data(), viewer::faces().data() + count + 1);
  for (auto _ : state) {
    std::copy(built.begin(), built.end(), viewer::faces().data());
    viewer::sortFaces(count);
    benchmark::DoNotOptimize(viewer::faces().data());
  }
}

BENCHMARK(BM_ReadNumbers)->Name("Step/read/3D.DAT/45")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildFaces)->Name("Step/build/3D.DAT/45")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortFaces)->Name("Step/sort/3D.DAT/45")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
