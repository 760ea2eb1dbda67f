// taluko: the demo in a desktop window.
//
// Parses the command line (cli/options.h), picks the data folder
// (cli/data_folder.h) and runs the program in the window host. The screen the program ends on stays in
// the window until a key, a click or the close; when the program ended in
// the text mode (its closing banner, or a run-time error) that screen is
// also printed to the terminal, as it stayed on the DOS prompt. Exit status:
// the program's (0, 1 after a run-time error, 130 after Ctrl+C, 143 after
// SIGTERM); 1 when there is no display, the data folder cannot be opened or
// the surface given cannot be used (said on standard error and, for a user
// who started it from a menu, in a message box); 2 for bad usage.
//
// The window's settings (host/window/settings.h) are read after the
// options (--help and --version never read them), which override them, and
// written back as the window closes; settings that cannot be kept are a
// warning and leave the status alone.
//
// The menu's entry runs `taluko --bundled`: the bundled data whatever the
// folder it starts in holds, and snapshots into the pictures folder.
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
#include "host/window/error_box.h"
#include "host/window/settings.h"
#include "host/window/window.h"
#include "platform/disk.h"
#include "platform/screen.h"
#include "programs/own_surface.h"

namespace {

constexpr int kLargestScale = 8;

constexpr const char* kUsage =
    "Usage: taluko [options] [SURFACE]\n"
    "Runs the demo in a window: a title panel, a picture, then a 3D surface viewer that\n"
    "asks for an angle (0 ends it: a key or a click closes the window on its banner).\n"
    "\n"
    "  --fullscreen        start in fullscreen (F11 or Alt+Enter switches)\n"
    "  --window            start in a window\n"
    "  --scale N           the window N times 640 x 480, 1..8, at most what fits the screen\n"
    "                      (default: the size it last had, else 2 when it fits, else 1)\n"
    "  --scaling MODE      integer: whole multiples, letterboxed; sharp: the window filled,\n"
    "                      each pixel the picture's mean over it; auto (the default):\n"
    "                      integer where it fills the window well, else sharp\n"
    "  --renderer NAME     software, or auto: accelerated with vsync where there is one\n"
    "  --surface FILE      view FILE in place of 3D.DAT (a surface can also be dropped on\n"
    "                      the window, or given as SURFACE)\n"
    "  --screenshots DIR   save screenshots into DIR (default: screenshots/ of the current\n"
    "                      folder when the demo's files are read there, else Taluko/ of\n"
    "                      the pictures folder)\n"
    "  --data DIR          read the demo's files from DIR (default: the current folder when\n"
    "                      it holds all of them, else the bundled data)\n"
    "  --bundled           read the bundled data, whatever the current folder holds (the\n"
    "                      menu's entry starts taluko so)\n"
    "  --version           print the version\n"
    "  --help              print this text\n"
    "\n"
    "The window's size, the scaling and fullscreen are kept for the next run in\n"
    "~/.config/taluko/window.conf (under $XDG_CONFIG_HOME when it is set).\n"
    "Keys: F11 or Alt+Enter switches fullscreen; F12 or Print Screen saves a screenshot;\n"
    "Shift+F12 or Shift+Print Screen starts a clip (a GIF beside the screenshots, at most\n"
    "60 s) and Shift+F12 again saves it; at a view, F9 turns the surface (Left and Right:\n"
    "the direction, Up and Down: the speed) until F9 again.\n"
    "\n"
    "Exit status: 0 normal end or window closed, 1 run-time error, no display, a data\n"
    "folder or a surface that cannot be used, 2 bad usage, 130 Ctrl+C in the terminal,\n"
    "143 SIGTERM.\n";

// The whole program; bad usage is thrown as cli::UsageError.
int start(int argc, char** argv) {
  host::WindowOptions options;
  std::optional<std::filesystem::path> data, screenshots;
  std::optional<std::string> surface;
  std::optional<bool> fullscreen;
  std::optional<host::ScalingChoice> scaling;
  bool bundled = false;
  cli::Arguments args(argc, argv);
  while (args.next()) {
    if (args.flag("--help", "-h")) {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (args.flag("--version")) {
      return cli::printVersion("taluko");
    } else if (args.flag("--fullscreen")) {
      fullscreen = true;
    } else if (args.flag("--window")) {
      fullscreen = false;
    } else if (const auto value = args.value("--scale")) {
      const std::optional<int> scale = cli::wholeNumber(*value);
      if (!scale || *scale < 1 || *scale > kLargestScale) {
        throw cli::UsageError("--scale wants a whole number from 1 to " + std::to_string(kLargestScale) + ", not '" +
                              *value + "'");
      }
      options.scale = *scale;
    } else if (const auto value = args.value("--scaling")) {
      scaling = host::scalingNamed(*value);
      if (!scaling) throw cli::UsageError("--scaling wants auto, integer or sharp, not '" + *value + "'");
    } else if (const auto value = args.value("--renderer")) {
      if (*value != "software" && *value != "auto") {
        throw cli::UsageError("--renderer wants software or auto, not '" + *value + "'");
      }
      options.softwareRenderer = *value == "software";
    } else if (const auto value = args.value("--surface")) {
      surface = *value;
    } else if (const auto value = args.value("--screenshots")) {
      screenshots = std::filesystem::path(*value);
    } else if (const auto value = args.value("--data")) {
      data = std::filesystem::path(*value);
    } else if (args.flag("--bundled")) {
      bundled = true;
    } else if (const auto value = args.operand()) {
      if (surface) throw cli::UsageError("one surface at a time, not '" + *value + "' as well");
      surface = *value;
    } else {
      args.unknown();
    }
  }
  if (bundled && data) throw cli::UsageError("--bundled and --data name two data folders");

  // The settings, under what the options say.
  const std::filesystem::path settingsPath = host::settingsPath();
  std::string warning;
  const host::WindowSettings kept = host::loadSettings(settingsPath, warning);
  // The warning is a notice in the window; on standard error alone when
  // the run ends before the window opens.
  auto warnWithoutWindow = [&warning] {
    if (!warning.empty()) std::fprintf(stderr, "taluko: %s\n", warning.c_str());
  };
  options.width = kept.width;
  options.height = kept.height;
  options.scaling = scaling.value_or(kept.scaling);
  options.fullscreen = fullscreen.value_or(kept.fullscreen);

  std::error_code ec;
  options.startFolder = std::filesystem::current_path(ec);
  if (ec) options.startFolder = ".";
  if (bundled) {
    data = cli::bundledDataFolder();
    if (!data) {
      warnWithoutWindow();
      host::reportFatalError("the bundled data is not where it was installed (beside the program, or in "
                             "share/taluko of its prefix)");
      return 1;
    }
  }
  const std::filesystem::path folder = cli::chooseDataFolder(data);
  // Snapshots beside the data only when the data is the start folder's own.
  const bool dataInStartFolder = folder == "." || std::filesystem::equivalent(folder, options.startFolder, ec);
  const std::filesystem::path shots = host::snapshotFolderFor(screenshots, options.startFolder, dataInStartFolder);
  options.snapshotFolder = std::filesystem::absolute(shots, ec);
  if (ec) options.snapshotFolder = shots;
  platform::Disk disk;
  std::string error;
  if (!disk.open(folder.string(), error)) {
    warnWithoutWindow();
    host::reportFatalError("cannot use the data folder " + folder.string() + ": " + error);
    return 1;
  }
  platform::useDisk(std::move(disk));
  if (surface && !programs::takeSurface(*surface, error)) {
    warnWithoutWindow();
    std::filesystem::path shown = std::filesystem::absolute(*surface, ec);
    if (ec) shown = *surface;
    host::reportFatalError("the surface " + shown.string() + " " + error);
    return 1;
  }
  options.useSurface = [](const std::filesystem::path& file, std::string& why) {
    return programs::takeSurface(file.string(), why);
  };

  if (!host::openWindow(options, error)) {
    warnWithoutWindow();
    std::fprintf(stderr, "taluko: no display to open a window on (%s); taluko-headless runs without one\n",
                 error.c_str());
    return 1;
  }
  // Seen over the picture, and on standard error as every notice.
  if (!warning.empty()) host::noticeInWindow(warning);
  const int status = host::runInWindow(driver::runProgram);
  host::holdFinalScreen();
  const bool endedInTextMode = platform::screenMode() == 0;
  host::closeWindow();
  // Settings that cannot be kept cost the next run its size, not this run
  // its status.
  if (!settingsPath.empty() && !host::saveSettings(settingsPath, host::windowSettings(), error)) {
    std::fprintf(stderr, "taluko: the window's settings are not kept: %s\n", error.c_str());
  }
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
