// The view of viewer_bench on a web page: the bundled surface at 45 viewed
// again and again (3D.DAT reopened and the screen blanked, then buildFaces,
// sortFaces, drawFaces), built with the page's compile and link options and
// run under the web host, so the code is the page's. Batches of views are
// timed on the browser's clock (whose steps are coarse, hence batches); the
// microseconds a view of each batch after the warm-up go to
// window.talukoViewLoop for bench/web/run.sh. A view that fails ends the
// run as the page's run-time error, and window.talukoViewLoop stays unset.
#include <emscripten.h>

#include <cstdio>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "host/web/web_host.h"
#include "platform/disk.h"
#include "platform/files.h"
#include "platform/screen.h"
#include "viewer/viewer.h"

namespace {

constexpr int kViewsABatch = 10;
constexpr int kWarmUpBatches = 5;
constexpr int kBatches = 41;
constexpr int16_t kAngle = 45;

void oneView() {
  platform::clearScreen();
  platform::closeFile(1);
  platform::openFile("3D.DAT", 'I', 1);
  viewer::buildFaces();
  viewer::sortFaces(viewer::faceCount());
  viewer::drawFaces();
}

void viewLoop() {
  platform::setScreenMode(12);
  viewer::createArrays();
  viewer::setSettings(viewer::ViewerSettings{});
  viewer::setViewSteps(driver::viewStepsFor(kAngle));
  viewer::setShadePalette();
  std::vector<double> micros;
  for (int batch = 0; batch < kWarmUpBatches + kBatches; ++batch) {
    const double start = emscripten_get_now();
    for (int view = 0; view < kViewsABatch; ++view) oneView();
    const double elapsed = emscripten_get_now() - start;
    if (batch >= kWarmUpBatches) micros.push_back(elapsed * 1000 / kViewsABatch);
  }
  platform::closeFile(1);
  // (No commas in the script but between the macro's arguments.)
  EM_ASM(
      {
        const result = {};
        result.viewsABatch = $2;
        result.micros = Array.from(HEAPF64.subarray($0 >> 3, ($0 >> 3) + $1));
        window.talukoViewLoop = result;
      },
      micros.data(), static_cast<int>(micros.size()), kViewsABatch);
}

}  // namespace

int main() {
  platform::Disk disk;
  if (std::string error; !disk.open("/taluko", error)) {
    std::fprintf(stderr, "view loop: the page's data is missing: %s\n", error.c_str());
    return 1;
  }
  platform::useDisk(std::move(disk));
  return host::runOnPage(viewLoop);
}
