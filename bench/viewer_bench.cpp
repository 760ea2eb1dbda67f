// One whole view of the bundled surface: buildFaces, sortFaces and drawFaces
// (with the file reopened and the screen blanked first, as each view does).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "platform/files.h"
#include "platform/host.h"
#include "platform/screen.h"
#include "viewer/viewer.h"

namespace {

std::filesystem::path dataDir() {
  if (const char* source = std::getenv("TALUKO_SOURCE")) return std::filesystem::path(source) / "data";
  return std::filesystem::path(__FILE__).parent_path().parent_path() / "data";
}

void BM_WholeView(benchmark::State& state) {
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dataDir());
  platform::resetMachine();
  platform::setScreenMode(12);
  viewer::createArrays();
  viewer::setSettings(viewer::ViewerSettings{});
  viewer::setViewSteps(static_cast<int16_t>(state.range(0) / 10));
  viewer::setShadePalette();
  for (auto _ : state) {
    platform::clearScreen();
    platform::closeFile(1);
    platform::openFile("3D.DAT", 'I', 1);
    viewer::buildFaces();
    viewer::sortFaces(viewer::faceCount());
    viewer::drawFaces();
    benchmark::DoNotOptimize(platform::getPixel(190, 100));
  }
  platform::closeAllFiles();
  std::filesystem::current_path(previous);
}
BENCHMARK(BM_WholeView)->Arg(45)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
