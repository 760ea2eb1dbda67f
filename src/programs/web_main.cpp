// taluko on a web page: the demo in the folder the page's data was put in.
#include <unistd.h>

#include <cstdio>

#include "driver/driver.h"
#include "host/web/web_host.h"

int main() {
  if (chdir("/taluko") != 0) {
    std::perror("taluko: the page's data is missing");
    return 1;
  }
  return host::runOnPage(driver::runProgram);
}
