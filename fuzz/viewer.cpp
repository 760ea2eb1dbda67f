// One view of an arbitrary 3D.DAT at any viewSteps: build, sort, draw, as
// the prompt loop does it; the hosts' check of a surface agrees with it.
#include "viewer/viewer.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/machine.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const auto viewSteps = input.ConsumeIntegral<int16_t>();
  const std::string surface = input.ConsumeRemainingBytesAsString();

  fuzz::Fresh fresh;
  fuzz::writeFile("3D.DAT", surface);
  viewer::createArrays();
  viewer::setSettings(viewer::ViewerSettings{});
  viewer::setViewSteps(viewSteps);
  platform::setScreenMode(12);
  platform::openFile("3D.DAT", 'I', 1);
  viewer::setShadePalette();
  // The file's own errors end the view, as they end the program.
  const bool built = fuzz::run([] { viewer::buildFaces(); }, {platform::kInputPastEnd, platform::kOverflow});
  // A host refuses a surface the user offers exactly when its view fails.
  if (!surface.empty() && surface.size() <= viewer::kLargestSurface && viewer::surfaceFault(surface).empty() != built) {
    std::abort();
  }
  if (!built) return 0;
  // Any radii at any angle sort and draw without an error.
  fuzz::run(
      [] {
        const int16_t count = viewer::faceCount();
        viewer::sortFaces(count);
        for (int16_t k = 2; k <= count; ++k) {
          if (viewer::faces()[k - 1].sector > viewer::faces()[k].sector) std::abort();
        }
        viewer::drawFaces();
      },
      {});
  return 0;
}
