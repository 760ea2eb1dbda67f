// taluko on a web page: the demo in the folder the page's data was put in.
#include <unistd.h>

#include <cstdio>

#include "driver/driver.h"
#include "host/web/page_api.h"
#include "host/web/web_host.h"
#include "viewer/viewer.h"

int main() {
  if (chdir("/taluko") != 0) {
    std::perror("taluko: the page's data is missing");
    return 1;
  }
  host::useSurfaceSizeRule(viewer::surfaceSizeFault);
  return host::runOnPage(driver::runProgram);
}
