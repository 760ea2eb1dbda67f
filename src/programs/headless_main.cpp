// taluko-headless: the demo on the headless host, for tests and pictures.
//
// Reads its options, builds the key script and runs the program on the
// headless host in the data folder (cli/data_folder.h). Every file it writes
// (snapshots, text dumps, the trace, the recording) is written whole
// (fileio/whole_file.h), and all of them are put in place together at the
// end (commitTogether), or none. Exit status: the program's (0, 1, or 3 when
// the key script ran out), 2 for a bad command line; an output that cannot
// be written, or a turn that found no view, is named on standard error and
// ends the run with status 1, whatever the program's, every old file kept.
#include <cstring>
#include <filesystem>
#include <iostream>
#include <ostream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/data_folder.h"
#include "cli/options.h"
#include "driver/driver.h"
#include "host/headless.h"
#include "host/kit/run.h"
#include "fileio/whole_file.h"
#include "platform/disk.h"
#include "platform/host.h"
#include "platform/pc.h"

namespace {

constexpr const char* kUsage =
    "Usage: taluko-headless [options]\n"
    "Runs the demo without a window, typing the keys of a script.\n"
    "\n"
    "  --keys SCRIPT       keys to type, one at a time, when the program asks for one:\n"
    "                      characters as typed; \\r or \\n Enter, \\\\ backslash, \\{ brace;\n"
    "                      {Enter} {Esc} {Backspace} {Tab} {Space} {Up} {Down} {Left} {Right}\n"
    "                      {Home} {End} {PgUp} {PgDn} {Ins} {Del} {F1}..{F10}, {Shift+Tab},\n"
    "                      {Shift+F1} {Ctrl+F1} {Alt+F1}..; {shot FILE} snapshot PNG;\n"
    "                      {text FILE} screen text\n"
    "  --data DIR          read the demo's files from DIR (default: the current folder when\n"
    "                      it holds all of them, else the bundled data); the files this\n"
    "                      program writes stay relative to where it started\n"
    "  --trace FILE        write one line per event: <virtual us> <event>\n"
    "  --realtime          waits take real time (default: a virtual clock)\n"
    "  --record FILE.gif   record everything the display shows as an animated GIF\n"
    "  --turntable N       at the first view, type the next N angles for the user, 10 more\n"
    "                      each (the surface turns a sector a step), then go on with the\n"
    "                      keys; --record then records only the N views of the turn\n"
    "  --time HH:MM:SS     time of day at start (default 00:00:00)\n"
    "  --mouse N           a mouse driver with N buttons (0: no driver, the default)\n"
    "  --dos MAJOR.MINOR   the DOS version, minor in hundredths: 6.5 is 6.50 (default 6.22)\n"
    "  --adapter CODE|none display combination code in hex (default 08); none: not supported\n"
    "  --ega               with --adapter none: the EGA information service answers\n"
    "  --mode N            the video mode the BIOS reports, in decimal\n"
    "  --version           print the version\n"
    "  --help              print this text\n"
    "\n"
    "Exit status: 0 normal end, 1 run-time error, a turntable that found no view, a data\n"
    "folder that cannot be used or an output that cannot be written, 2 bad usage, 3 the\n"
    "key script ran out while the program waited for a key.\n";

// A DOS version as it is written: the minor part is hundredths, so 6.5 is
// minor 50, 3.3 is 30 and 6.22 is 22; a major alone has minor 0.
std::optional<std::pair<int, int>> parseDosVersion(std::string_view text) {
  const size_t dot = text.find('.');
  const auto major = cli::wholeNumber(text.substr(0, dot));
  if (!major || *major < 0 || *major > 255) return std::nullopt;
  if (dot == std::string_view::npos) return std::pair{*major, 0};
  const std::string_view minorDigits = text.substr(dot + 1);
  const bool digits = minorDigits.find_first_not_of("0123456789") == std::string_view::npos;
  if (!digits || minorDigits.empty() || minorDigits.size() > 2) return std::nullopt;
  const int minor = *cli::wholeNumber(minorDigits) * (minorDigits.size() == 1 ? 10 : 1);
  return std::pair{*major, minor};
}

// A whole number from `low` to `high`, or the usage error "OPTION wants WHAT, not 'TEXT'".
int numberOption(std::string_view option, const std::string& text, int low, int high, std::string_view what,
                 int base = 10) {
  const auto n = cli::wholeNumber(text, base);
  if (!n || *n < low || *n > high) {
    throw cli::UsageError(std::string(option) + " wants " + std::string(what) + ", not '" + text + "'");
  }
  return *n;
}

// The whole program; bad usage is thrown as cli::UsageError.
int start(int argc, char** argv) {
  std::string keys, traceFile, recordFile;
  std::optional<std::filesystem::path> dataFolder;
  bool realTime = false;
  uint64_t timeOfDay = 0;
  int turntableSteps = 0;
  platform::MachineSettings settings;

  cli::Arguments args(argc, argv);
  while (args.next()) {
    if (args.flag("--help", "-h")) {
      std::cout << kUsage;
      return 0;
    } else if (args.flag("--version")) {
      return cli::printVersion("taluko-headless");
    } else if (args.flag("--realtime")) {
      realTime = true;
    } else if (args.flag("--ega")) {
      settings.egaAnswers = true;
    } else if (auto v = args.value("--keys")) {
      keys = *v;
    } else if (auto v = args.value("--data")) {
      dataFolder = *v;
    } else if (auto v = args.value("--trace")) {
      traceFile = *v;
    } else if (auto v = args.value("--record")) {
      recordFile = *v;
    } else if (auto v = args.value("--time")) {
      const auto t = host::parseTimeOfDay(*v);
      if (!t) throw cli::UsageError("--time wants HH:MM:SS, not '" + *v + "'");
      timeOfDay = *t;
    } else if (auto v = args.value("--mouse")) {
      settings.mouseButtons = numberOption("--mouse", *v, 0, 32767, "a button count");
    } else if (auto v = args.value("--dos")) {
      const auto version = parseDosVersion(*v);
      if (!version) throw cli::UsageError("--dos wants MAJOR.MINOR (such as 6.22 or 5.0), not '" + *v + "'");
      settings.dosMajor = version->first;
      settings.dosMinor = version->second;
    } else if (auto v = args.value("--adapter")) {
      settings.displayCombination = *v != "none";
      if (settings.displayCombination) settings.displayCode = numberOption("--adapter", *v, 0, 255, "a hex code or none", 16);
    } else if (auto v = args.value("--turntable")) {
      turntableSteps = numberOption("--turntable", *v, 1, 32767, "a step count");
    } else if (auto v = args.value("--mode")) {
      settings.reportedMode = numberOption("--mode", *v, 0, 255, "a mode number");
    } else {
      args.unknown();
    }
  }

  host::ParsedScript script = host::parseKeyScript(keys);
  if (!script.error.empty()) throw cli::UsageError(script.error);
  // The machine reads its files in the data folder; what is written goes
  // where it was named from, the process's folder never changing.
  const std::filesystem::path folder = cli::chooseDataFolder(dataFolder);
  platform::Disk disk;
  if (std::string error; !disk.open(folder.string(), error)) {
    std::cerr << "taluko-headless: cannot use the data folder " << folder.string() << ": " << error << '\n';
    return 1;
  }
  platform::useDisk(std::move(disk));
  // The trace and the recording are written all run long and put in place at
  // its end: neither may be another output too (shots may repeat a name, as
  // each replaces the one before).
  for (const std::string* held : {&traceFile, &recordFile}) {
    if (held->empty()) continue;
    std::vector<std::string> others;
    if (held == &traceFile && !recordFile.empty()) others.push_back(recordFile);
    for (const host::ScriptItem& item : script.items) {
      if (!item.file.empty()) others.push_back(item.file);
    }
    for (const std::string& other : others) {
      if (fileio::samePlace(*held, other)) throw cli::UsageError("two outputs are one file: " + other);
    }
  }

  fileio::OutputFile traceOut;
  fileio::OutputStreamBuffer traceBuffer(traceOut);
  std::ostream traceStream(&traceBuffer);
  if (!traceFile.empty()) {
    if (!traceOut.open(traceFile)) {
      std::cerr << "taluko-headless: " << traceOut.error() << '\n';
      return 1;
    }
    platform::setTrace(&traceStream);
  }

  host::HeadlessHost headless(std::move(script.items), realTime);
  if (!recordFile.empty() && !headless.record(recordFile)) {
    std::cerr << "taluko-headless: " << headless.recordError() << '\n';
    return 1;
  }
  if (turntableSteps > 0) headless.turnAtFirstView(turntableSteps);
  int status = host::runMachine(headless, driver::runProgram, {settings, timeOfDay});
  // The program's own end (a run-time error, the script run out) is what
  // the outputs show; a run that did not do what it was asked replaces none.
  bool done = headless.finish();
  if (!done) status = 1;
  if (turntableSteps > 0 && headless.stepsTurned() < turntableSteps) {
    std::cerr << "taluko-headless: the turntable typed " << headless.stepsTurned() << " of " << turntableSteps
              << " steps: the keys must bring the program to a view\n";
    if (status == 0) status = 1;
    done = false;
  }
  platform::setTrace(nullptr);
  std::vector<fileio::OutputFile*> trace;
  if (traceOut.isOpen()) trace.push_back(&traceOut);
  if (!done) {
    traceOut.abandon();
  } else if (!headless.commitOutputs(trace)) {
    status = 1;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  return cli::run("taluko-headless", [&] { return start(argc, argv); });
}
