// taluko: the demo in a desktop window.
//
// Parses the command line (cli/options.h), picks the data folder
// (cli/data_folder.h) and runs the program in the window host. The screen the program ends on stays in
// the window until a key, a click or the close; when the program ended in
// the text mode (its closing banner, or a run-time error) that screen is
// also printed to the terminal, as it stayed on the DOS prompt. Exit status:
// the program's (0, 1 after a run-time error, 130 after Ctrl+C); 1 when
// there is no display or the data folder cannot be entered; 2 for bad usage.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "cli/data_folder.h"
#include "cli/options.h"
#include "driver/driver.h"
#include "host/terminal.h"
#include "host/window/window.h"
#include "platform/screen.h"

namespace {

constexpr int kLargestScale = 8;

constexpr const char* kUsage =
    "Usage: taluko [options]\n"
    "Runs the demo in a window: a title panel, a picture, then a 3D surface viewer that\n"
    "asks for an angle (0 ends).\n"
    "\n"
    "  --fullscreen  start in fullscreen (F11 or Alt+Enter switches)\n"
    "  --window      start in a window (the default)\n"
    "  --scale N     the window N times 640 x 480, 1..8 (default: 2 when it fits, else 1)\n"
    "  --data DIR    read the demo's files from DIR (default: the current folder when it\n"
    "                holds any of them, else the bundled data)\n"
    "  --version     print the version\n"
    "  --help        this text\n"
    "\n"
    "Keys: F11 or Alt+Enter switches fullscreen; F12 or Print Screen saves a screenshot\n"
    "into screenshots/ of the folder taluko started in; at a view, F9 turns the surface\n"
    "(left and right arrows: direction, up and down: speed) until F9 again.\n"
    "Exit status: 0 normal end or window closed, 1 run-time error or no display,\n"
    "2 bad usage, 130 Ctrl+C, 143 SIGTERM.\n";

// The whole program; bad usage is thrown as cli::UsageError.
int start(int argc, char** argv) {
  host::WindowOptions options;
  std::optional<std::filesystem::path> data;
  cli::Arguments args(argc, argv);
  while (args.next()) {
    if (args.flag("--help", "-h")) {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (args.flag("--version")) {
      return cli::printVersion("taluko");
    } else if (args.flag("--fullscreen")) {
      options.fullscreen = true;
    } else if (args.flag("--window")) {
      options.fullscreen = false;
    } else if (const auto value = args.value("--scale")) {
      const std::optional<int> scale = cli::wholeNumber(*value);
      if (!scale || *scale < 1 || *scale > kLargestScale) {
        throw cli::UsageError("--scale wants a whole number from 1 to " + std::to_string(kLargestScale) + ", not '" +
                              *value + "'");
      }
      options.scale = *scale;
    } else if (const auto value = args.value("--data")) {
      data = std::filesystem::path(*value);
    } else {
      args.unknown();
    }
  }

  std::error_code ec;
  options.snapshotFolder = std::filesystem::current_path(ec);
  if (ec) options.snapshotFolder = ".";
  const std::filesystem::path folder = cli::chooseDataFolder(data);
  std::filesystem::current_path(folder, ec);
  if (ec) {
    std::fprintf(stderr, "taluko: cannot use the data folder %s: %s\n", folder.c_str(), ec.message().c_str());
    return 1;
  }

  std::string error;
  if (!host::openWindow(options, error)) {
    std::fprintf(stderr, "taluko: no display to open a window on (%s); taluko-headless runs without one\n",
                 error.c_str());
    return 1;
  }
  const int status = host::runInWindow(driver::runProgram);
  host::holdFinalScreen();
  const bool endedInTextMode = platform::screenMode() == 0;
  host::closeWindow();
  if (endedInTextMode) {
    std::fputs(host::textScreenForTerminal(isatty(STDOUT_FILENO) != 0).c_str(), stdout);
    std::fflush(stdout);
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  return cli::run("taluko", [&] { return start(argc, argv); });
}
