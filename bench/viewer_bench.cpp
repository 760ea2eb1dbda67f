// One whole view (the file reopened and the screen blanked first, as each view
// does, then buildFaces, sortFaces and drawFaces) for the bundled surface at
// 45, 200 and -100 and for each surface in data/surfaces at 45, beside its
// physical floor measured in the same process on the same view: the work no
// view can skip, which is
// - setting the screen to the background once (one memset),
// - a memset of every span of pixels that the face fills change,
// - storing each outline pixel, once for each of the two outline passes,
// - std::from_chars over the file's 1,440 numbers,
// - std::sort of the 1,440 sector keys as buildFaces leaves them.
// The spans, outline pixels and keys are taken from the view itself before
// the runs, by replaying drawFaces call by call; the replay must leave the
// same screen as drawFaces, or the program stops with a message. After the
// runs each view's median is given beside its floor's, with their ratio (and
// the fastest repetition's beside the fastest's, when repeated); the
// Pairs runs time a view and its floor by turns, so that both of a pair meet
// the same load, and give the median of the pairs' ratios.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/screen.h"
#include "viewer/viewer.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kScreenBytes = size_t{platform::kScreenWidth} * platform::kScreenHeight;

fs::path dataDir() {
  if (const char* source = std::getenv("TALUKO_SOURCE")) return fs::path(source) / "data";
  return fs::path(__FILE__).parent_path().parent_path() / "data";
}

struct ViewCase {
  const char* folder;  // under data/
  const char* file;
  int16_t angle;  // as typed at the prompt
};

const ViewCase kCases[] = {
    {".", "3D.DAT", 45},         {".", "3D.DAT", 200},           {".", "3D.DAT", -100},
    {"surfaces", "bell.dat", 45}, {"surfaces", "pumpkin.dat", 45}, {"surfaces", "shell.dat", 45},
};

std::string caseName(const ViewCase& c) { return std::string(c.file) + "/" + std::to_string(c.angle); }

// Opens the case's file as file 1 and sets the viewer up for it, from the
// case's folder (the caller goes back).
void startView(const ViewCase& c) {
  fs::current_path(dataDir() / c.folder);
  platform::resetMachine();
  platform::setScreenMode(12);
  viewer::createArrays();
  viewer::setSettings(viewer::ViewerSettings{});
  viewer::setViewSteps(driver::viewStepsFor(c.angle));
  viewer::setShadePalette();
}

void oneView(const ViewCase& c) {
  platform::clearScreen();
  platform::closeFile(1);
  platform::openFile(c.file, 'I', 1);
  viewer::buildFaces();
  viewer::sortFaces(viewer::faceCount());
  viewer::drawFaces();
}

void BM_View(benchmark::State& state, ViewCase c) {
  const fs::path previous = fs::current_path();
  startView(c);
  for (auto _ : state) {
    oneView(c);
    benchmark::DoNotOptimize(platform::getPixel(190, 100));
  }
  platform::closeAllFiles();
  fs::current_path(previous);
}

// ---- the floor ---------------------------------------------------------------

struct Span {
  uint32_t offset, length;
};

struct Floor {
  std::string text;                 // the file's bytes
  std::vector<int16_t> keys;        // sector keys before the sort
  std::vector<Span> spans;          // pixels the face fills change, row runs
  std::vector<uint32_t> outline;    // each face's outline pixels, face after face
  std::vector<uint32_t> outlineEnd; // where each face's pixels end in `outline`
  std::vector<uint8_t> shades;      // each face's shade
  size_t fillPixels = 0;
};

const uint8_t* screen() { return platform::drawnPixels(); }

// The row runs of pixels that differ between `before` and the screen.
void addChanges(const std::vector<uint8_t>& before, std::vector<Span>& spans, size_t& pixels) {
  const uint8_t* now = screen();
  for (size_t row = 0; row < kScreenBytes; row += platform::kScreenWidth) {
    if (std::memcmp(before.data() + row, now + row, platform::kScreenWidth) == 0) continue;
    for (size_t x = 0; x < size_t{platform::kScreenWidth};) {
      if (before[row + x] == now[row + x]) {
        ++x;
        continue;
      }
      const size_t start = x;
      while (x < size_t{platform::kScreenWidth} && before[row + x] != now[row + x]) ++x;
      spans.push_back({static_cast<uint32_t>(row + start), static_cast<uint32_t>(x - start)});
      pixels += x - start;
    }
  }
}

void addPixelsChanged(const std::vector<uint8_t>& before, std::vector<uint32_t>& pixels) {
  const uint8_t* now = screen();
  for (size_t i = 0; i < kScreenBytes; ++i) {
    if (before[i] != now[i]) pixels.push_back(static_cast<uint32_t>(i));
  }
}

void snapshot(std::vector<uint8_t>& into) { into.assign(screen(), screen() + kScreenBytes); }

void outlineOf(const viewer::FaceRecord& f, int16_t colour) {
  const viewer::ViewerSettings& s = viewer::settings();
  const int row = f.ring * s.scale + s.originY;
  const int16_t x[4] = {static_cast<int16_t>(f.x1 + s.originX), static_cast<int16_t>(f.x2 + s.originX),
                        static_cast<int16_t>(f.x3 + s.originX), static_cast<int16_t>(f.x4 + s.originX)};
  const int16_t y[4] = {static_cast<int16_t>(f.y1 + row), static_cast<int16_t>(f.y2 + row),
                        static_cast<int16_t>(f.y3 + row), static_cast<int16_t>(f.y4 + row)};
  for (auto [a, b] : {std::pair{0, 1}, {1, 3}, {3, 2}, {2, 0}}) {
    platform::drawLine(x[a], y[a], x[b], y[b], colour, 0xFFFF);
  }
}

// Replays the case's view call by call and keeps what the floor is made of.
Floor floorOf(const ViewCase& c) {
  const fs::path previous = fs::current_path();
  startView(c);
  Floor floor;
  {
    std::ifstream in(c.file, std::ios::binary);
    floor.text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  platform::clearScreen();
  platform::closeFile(1);
  platform::openFile(c.file, 'I', 1);
  viewer::buildFaces();
  const int16_t count = viewer::faceCount();
  for (int32_t k = 1; k <= count; ++k) floor.keys.push_back(viewer::faces()[k].sector);
  viewer::sortFaces(count);

  const viewer::ViewerSettings& s = viewer::settings();
  platform::floodFill(0, 0, 3, 3);
  std::vector<uint8_t> before;
  for (int32_t k = 1; k <= count; ++k) {
    const viewer::FaceRecord& f = viewer::faces()[k];
    snapshot(before);
    outlineOf(f, 1);
    addPixelsChanged(before, floor.outline);
    floor.outlineEnd.push_back(static_cast<uint32_t>(floor.outline.size()));
    floor.shades.push_back(static_cast<uint8_t>(f.shade));
    const int row = f.ring * s.scale + s.originY;
    // The corner sums wrap to 16 bits, as drawFaces forms them.
    const auto seed = [](int a, int b, int c, int d, int origin) {
      return static_cast<float>(static_cast<int16_t>(a + b + c + d + 4 * origin) / 4.0);
    };
    const float sx = seed(f.x2, f.x1, f.x3, f.x4, s.originX);
    const float sy = seed(f.y2, f.y1, f.y3, f.y4, row);
    snapshot(before);
    platform::floodFill(sx, sy, f.shade, 1);
    addChanges(before, floor.spans, floor.fillPixels);
    outlineOf(f, f.shade);
  }
  std::vector<uint8_t> replayed;
  snapshot(replayed);
  oneView(c);
  if (std::memcmp(replayed.data(), screen(), kScreenBytes) != 0) {
    std::fprintf(stderr, "viewer_bench: the replay of %s differs from drawFaces\n", caseName(c).c_str());
    std::exit(1);
  }
  platform::closeAllFiles();
  fs::current_path(previous);
  return floor;
}

void backgroundFloor(std::vector<uint8_t>& target) { std::memset(target.data(), 3, kScreenBytes); }

void fillFloor(const Floor& floor, std::vector<uint8_t>& target, uint8_t colour) {
  for (const Span& span : floor.spans) std::memset(target.data() + span.offset, colour, span.length);
}

// Through plain pointers: byte stores through the vectors would make the
// compiler reload every vector's bounds after each store.
void outlineFloor(const Floor& floor, std::vector<uint8_t>& target) {
  uint8_t* const pixels = target.data();
  const uint32_t* const outline = floor.outline.data();
  uint32_t from = 0;
  for (size_t face = 0; face < floor.outlineEnd.size(); ++face) {
    const uint32_t to = floor.outlineEnd[face];
    const uint8_t shade = floor.shades[face];
    for (uint32_t i = from; i < to; ++i) pixels[outline[i]] = 1;
    for (uint32_t i = from; i < to; ++i) pixels[outline[i]] = shade;
    from = to;
  }
}

int32_t numbersFloor(const Floor& floor) {
  const char* p = floor.text.data();
  const char* end = p + floor.text.size();
  int32_t sum = 0;
  for (size_t n = 0; n < floor.keys.size() && p < end; ++n) {
    while (p < end && (*p == ' ' || *p == ',' || *p == '\r' || *p == '\n')) ++p;
    int16_t value = 0;
    const auto result = std::from_chars(p, end, value);
    p = result.ptr;
    while (p < end && *p != ' ' && *p != ',' && *p != '\r' && *p != '\n') ++p;  // a fraction
    sum += value;
  }
  return sum;
}

void sortFloor(const Floor& floor, std::vector<int16_t>& keys) {
  keys = floor.keys;
  std::sort(keys.begin(), keys.end());
}

enum class Piece { all, background, fills, outlines, numbers, sort };

// One run of the floor's `piece` (or all of it) into `target`.
void floorRun(const Floor& floor, std::vector<uint8_t>& target, std::vector<int16_t>& keys, uint8_t colour,
              Piece piece) {
  if (piece == Piece::all || piece == Piece::background) backgroundFloor(target);
  if (piece == Piece::all || piece == Piece::fills) fillFloor(floor, target, colour);
  if (piece == Piece::all || piece == Piece::outlines) outlineFloor(floor, target);
  if (piece == Piece::all || piece == Piece::numbers) benchmark::DoNotOptimize(numbersFloor(floor));
  if (piece == Piece::all || piece == Piece::sort) sortFloor(floor, keys);
  benchmark::DoNotOptimize(target.data());
  benchmark::DoNotOptimize(keys.data());
  benchmark::ClobberMemory();
}

void BM_Floor(benchmark::State& state, ViewCase c, Piece piece) {
  const Floor floor = floorOf(c);
  std::vector<uint8_t> target(kScreenBytes, 0);
  std::vector<int16_t> keys;
  keys.reserve(floor.keys.size());
  uint8_t colour = 5;
  for (auto _ : state) {
    floorRun(floor, target, keys, colour, piece);
    colour = static_cast<uint8_t>(colour ^ 1);
  }
  state.counters["spans"] = static_cast<double>(floor.spans.size());
  state.counters["fill_px"] = static_cast<double>(floor.fillPixels);
  state.counters["outline_px"] = static_cast<double>(2 * floor.outline.size());
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + static_cast<ptrdiff_t>(values.size() / 2), values.end());
  return values[values.size() / 2];
}

// A view and its floor by turns, each pair a few microseconds apart: a
// busy machine slows both of a pair alike, where the separate View and Floor
// runs may meet different loads. Reports the median view, the median floor,
// and the median of the pairs' ratios. By turns each pushes the other's
// memory out of the caches, and the floor, mostly stores, loses more by it:
// this ratio reads lower than the separate runs' on a quiet machine.
void BM_Ratio(benchmark::State& state, ViewCase c) {
  const Floor floor = floorOf(c);
  const fs::path previous = fs::current_path();
  startView(c);
  std::vector<uint8_t> target(kScreenBytes, 0);
  std::vector<int16_t> keys;
  keys.reserve(floor.keys.size());
  std::vector<double> views, floors, ratios;
  uint8_t colour = 5;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    const auto start = Clock::now();
    oneView(c);
    benchmark::DoNotOptimize(platform::getPixel(190, 100));
    const auto between = Clock::now();
    floorRun(floor, target, keys, colour, Piece::all);
    const auto end = Clock::now();
    colour = static_cast<uint8_t>(colour ^ 1);
    const double view = std::chrono::duration<double, std::micro>(between - start).count();
    const double floorTime = std::chrono::duration<double, std::micro>(end - between).count();
    views.push_back(view);
    floors.push_back(floorTime);
    if (floorTime > 0) ratios.push_back(view / floorTime);
  }
  platform::closeAllFiles();
  fs::current_path(previous);
  state.counters["view_us"] = median(views);
  state.counters["floor_us"] = median(floors);
  state.counters["ratio"] = median(ratios);
}

// The fastest of the repetitions: what a run gives when nothing else gets in
// its way, for the view and its floor alike.
double fastest(const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); }

void registerAll() {
  for (const ViewCase& c : kCases) {
    const std::string name = caseName(c);
    benchmark::RegisterBenchmark(("View/" + name).c_str(), BM_View, c)
        ->Unit(benchmark::kMicrosecond)
        ->ComputeStatistics("min", fastest);
    benchmark::RegisterBenchmark(("Floor/" + name).c_str(), BM_Floor, c, Piece::all)
        ->Unit(benchmark::kMicrosecond)
        ->ComputeStatistics("min", fastest);
  }
  for (const ViewCase& c : kCases) {
    benchmark::RegisterBenchmark(("Pairs/" + caseName(c)).c_str(), BM_Ratio, c)->Unit(benchmark::kMicrosecond);
  }
  // The floor's pieces, for the bundled surface at 45.
  const std::pair<const char*, Piece> pieces[] = {{"background", Piece::background},
                                                  {"fills", Piece::fills},
                                                  {"outlines", Piece::outlines},
                                                  {"numbers", Piece::numbers},
                                                  {"sort", Piece::sort}};
  for (const auto& [what, piece] : pieces) {
    benchmark::RegisterBenchmark((std::string("FloorPiece/") + what + "/" + caseName(kCases[0])).c_str(), BM_Floor,
                                 kCases[0], piece)
        ->Unit(benchmark::kMicrosecond);
  }
}

// The console report, then each view's time beside its floor's and their
// ratio, from the medians when the runs were repeated and from the single
// runs otherwise.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const std::string name = run.run_name.str();
      if (name.rfind("Pairs/", 0) == 0) {
        // Each run's own ratio, or with only the aggregates reported their median's.
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        const auto ratio = run.counters.find("ratio");
        if ((median || run.run_type == Run::RT_Iteration) && ratio != run.counters.end()) {
          pairs_[name.substr(6)].push_back(ratio->second.value);
        }
        continue;
      }
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min") {
        fastest_[name] = run.GetAdjustedRealTime();
        continue;
      }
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
    for (const auto& [name, time] : times_) {
      if (name.rfind("View/", 0) != 0) continue;
      const std::string rest = name.substr(5);
      const auto floor = times_.find("Floor/" + rest);
      if (floor == times_.end() || floor->second <= 0) continue;
      char line[160];
      std::snprintf(line, sizeof line, "%-18s view %7.1f us  floor %6.1f us  ratio %4.2f (%s)\n", rest.c_str(), time,
                    floor->second, time / floor->second, kinds_[name].c_str());
      GetOutputStream() << line;
      const auto view = fastest_.find(name), floorFastest = fastest_.find("Floor/" + rest);
      if (view != fastest_.end() && floorFastest != fastest_.end() && floorFastest->second > 0) {
        std::snprintf(line, sizeof line, "%-18s view %7.1f us  floor %6.1f us  ratio %4.2f (fastest)\n", rest.c_str(),
                      view->second, floorFastest->second, view->second / floorFastest->second);
        GetOutputStream() << line;
      }
    }
    for (auto& [name, ratios] : pairs_) {
      std::sort(ratios.begin(), ratios.end());
      char line[160];
      if (ratios.size() == 1) {
        std::snprintf(line, sizeof line, "%-18s view by turns with its floor: ratio %4.2f\n", name.c_str(), ratios[0]);
      } else {
        std::snprintf(line, sizeof line, "%-18s view by turns with its floor: ratio %4.2f (median of %zu runs, %4.2f to %4.2f)\n",
                      name.c_str(), ratios[ratios.size() / 2], ratios.size(), ratios.front(), ratios.back());
      }
      GetOutputStream() << line;
    }
  }

 private:
  std::map<std::string, double> times_;  // in each benchmark's own unit (all microseconds)
  std::map<std::string, std::string> kinds_;
  std::map<std::string, double> fastest_;                // the fastest repetition of each
  std::map<std::string, std::vector<double>> pairs_;  // each run's median ratio of the pairs
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  registerAll();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
