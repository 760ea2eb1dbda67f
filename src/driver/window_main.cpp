// taluko: the demo in a desktop window, run in the folder of its data files.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "driver/driver.h"
#include "host/terminal.h"
#include "host/window/window.h"

int main() {
  std::string error;
  if (!host::openWindow(error)) {
    std::fprintf(stderr, "taluko: no display to open a window on (%s); taluko-headless runs without one\n",
                 error.c_str());
    return 1;
  }
  const int status = host::runInWindow(driver::runProgram);
  host::closeWindow();
  // The closing banner stays in view on the terminal, as it stayed on the
  // DOS prompt.
  std::fputs(host::textScreenForTerminal(isatty(STDOUT_FILENO) != 0).c_str(), stdout);
  std::fflush(stdout);
  return status;
}
