// taluko: the demo in a desktop window, run in the folder of its data files.
//
// Takes no options but --help. Exit status: the program's (0 normal end, 1
// a run-time error, 130 interrupted), 1 when there is no display to open a
// window on, 2 for a bad command line.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "driver/driver.h"
#include "host/terminal.h"
#include "host/window/window.h"

namespace {

constexpr const char* kUsage =
    "Usage: taluko [--help]\n"
    "Runs the demo in a window, with the data files of the current directory.\n"
    "F11 or Alt+Enter: fullscreen; F12 or PrintScreen: a snapshot in screenshots/.\n"
    "When the window closes, the final text screen is written to standard output.\n"
    "\n"
    "Exit status: 0 normal end, 1 run-time error or no display, 2 bad usage,\n"
    "130 interrupted (143 terminated).\n";

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    const char* what = !arg.empty() && arg[0] == '-' ? "unknown option" : "unexpected argument";
    std::fprintf(stderr, "taluko: %s '%s' (try 'taluko --help')\n", what, argv[i]);
    return 2;
  }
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
