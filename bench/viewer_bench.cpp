// One whole view of the bundled surface: buildFaces, sortFaces and drawFaces
// (with the file reopened and the screen blanked first, as each view does),
// beside a plain fill of the 640 x 480 screen in one colour, the least any
// view costs. After the runs, each view's median is given as a multiple of
// the fill's median.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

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

// The background every view starts from: the whole screen in attribute 3.
void BM_ScreenFill(benchmark::State& state) {
  platform::resetMachine();
  platform::setScreenMode(12);
  int16_t colour = 3;
  for (auto _ : state) {
    platform::fillBox(0, 0, 639, 479, colour);
    benchmark::DoNotOptimize(platform::getPixel(320, 240));
    colour = static_cast<int16_t>(colour ^ 1);  // a fill that changes every pixel each time
  }
}
BENCHMARK(BM_ScreenFill)->Unit(benchmark::kMicrosecond);

// The console report, then each view's time over the fill's, from the
// medians when the runs were repeated and from the single runs otherwise.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (median || run.run_type == Run::RT_Iteration) {
        std::string& kind = kinds_[run.run_name.str()];
        if (median || kind.empty()) {
          kind = median ? "median" : "run";
          times_[run.run_name.str()] = run.GetAdjustedRealTime();
        }
      }
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto fill = times_.find("BM_ScreenFill");
    if (fill == times_.end() || fill->second <= 0) return;
    for (const auto& [name, time] : times_) {
      if (name.rfind("BM_WholeView", 0) != 0) continue;
      char ratio[32];
      std::snprintf(ratio, sizeof ratio, "%.1f", time / fill->second);
      GetOutputStream() << name << " / BM_ScreenFill (" << kinds_[name] << "): " << ratio << "\n";
    }
  }

 private:
  std::map<std::string, double> times_;  // in each benchmark's own unit (all microseconds)
  std::map<std::string, std::string> kinds_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
