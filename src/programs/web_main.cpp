// taluko on a web page: the demo on the page's data, in the folder /taluko of
// the page's file system, given to the machine as its disk.
//
// The page checks a surface the user offers (talukoSurfaceFault) by the
// viewer's own reading of its numbers, here where the program is put
// together: the host knows no module of the program.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "driver/driver.h"
#include "host/web/page_api.h"
#include "host/web/web_host.h"
#include "platform/disk.h"
#include "viewer/viewer.h"

// Why the `size` bytes at `bytes` could not be a surface ("" when they
// could), for the page's chooser and drop (viewer::surfaceFault).
extern "C" EMSCRIPTEN_KEEPALIVE const char* talukoSurfaceFault(const char* bytes, size_t size) {
  static std::string fault;
  fault = viewer::surfaceFault(std::string_view(bytes, size));
  return fault.c_str();
}

int main() {
  platform::Disk disk;
  if (std::string error; !disk.open("/taluko", error)) {
    std::fprintf(stderr, "taluko: the page's data is missing: %s\n", error.c_str());
    return 1;
  }
  platform::useDisk(std::move(disk));
  host::useSurfaceSizeRule(viewer::surfaceSizeFault);
  return host::runOnPage(driver::runProgram);
}
