// taluko-headless: the demo on the headless host, for tests and pictures.
//
// Reads its options, builds the key script and runs the program on the
// headless host in the current folder. Exit status: the program's (0, 1, or
// 3 when the key script ran out), 2 for a bad command line or an output
// that cannot be opened; a recording that fails late turns 0 into 1.
#include <charconv>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "driver/driver.h"
#include "host/headless.h"
#include "platform/host.h"
#include "platform/pc.h"

namespace {

constexpr const char* kUsage =
    "Usage: taluko-headless [options]\n"
    "Runs the demo without a window, in the current directory.\n"
    "\n"
    "  --keys SCRIPT       keys to type, one at a time, when the program asks for one:\n"
    "                      characters as typed; \\r or \\n Enter, \\\\ backslash, \\{ brace;\n"
    "                      {Enter} {Esc} {Backspace} {Tab} {Space} {Up} {Down} {Left} {Right}\n"
    "                      {Home} {End} {PgUp} {PgDn} {Ins} {Del} {F1}..{F10}, {Shift+Tab},\n"
    "                      {Shift+F1} {Ctrl+F1} {Alt+F1}..; {shot FILE} snapshot PNG;\n"
    "                      {text FILE} screen text\n"
    "  --trace FILE        write one line per event: <virtual us> <event>\n"
    "  --realtime          waits take real time (default: a virtual clock)\n"
    "  --record FILE.gif   record everything the display shows as an animated GIF\n"
    "  --time HH:MM:SS     time of day at start (default 00:00:00)\n"
    "  --mouse N           a mouse driver with N buttons (0: no driver, the default)\n"
    "  --dos MAJOR.MINOR   the DOS version (default 6.22)\n"
    "  --adapter CODE|none display combination code in hex (default 08); none: not supported\n"
    "  --ega               with --adapter none: the EGA information service answers\n"
    "  --mode N            the video mode the BIOS reports, in decimal\n"
    "  --help              this text\n"
    "\n"
    "Exit status: 0 normal end, 1 run-time error, 2 bad usage,\n"
    "3 the key script ran out while the program waits for a key.\n";

// The result is what main returns, so a caller writes return usageError(...) to report and end
// with status 2. Each such call comes before any output file is opened.
int usageError(const std::string& message) {
  std::cerr << "taluko-headless: " << message << " (try 'taluko-headless --help')\n";
  return 2;
}

// The whole text has to be one number: for "12a" from_chars stops at the a, so end falls short and
// nothing is returned. Empty text, a leading space or plus sign and a value too large for int fail
// as well. A minus sign is accepted, so callers check the range themselves.
std::optional<int> parseInt(std::string_view text, int base = 10) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  std::string keys, traceFile, recordFile;
  bool realTime = false;
  uint64_t timeOfDay = 0;
  platform::MachineSettings settings;

  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Steps the loop's own index on, so the value is not looked at again as an option. It is taken
    // whatever it looks like: after --keys, the word --ega becomes the keys to type. Call it once
    // per option, since a second call would swallow the next argument.
    auto value = [&]() -> std::optional<std::string_view> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string_view(argv[++i]);
    };
    // Help ends the run where it stands: a mistake in an earlier argument has been reported
    // already, and later arguments are not looked at.
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (arg == "--realtime") {
      realTime = true;
    } else if (arg == "--ega") {
      settings.egaAnswers = true;
    } else if (arg == "--keys" || arg == "--trace" || arg == "--record" || arg == "--time" || arg == "--mouse" || arg == "--dos" ||
               arg == "--adapter" || arg == "--mode") {
      // An option given twice overwrites its earlier value, so the last one counts.
      const auto v = value();
      if (!v) return usageError(std::string(arg) + " needs a value");
      if (arg == "--keys") {
        keys = *v;
      } else if (arg == "--trace") {
        traceFile = *v;
      } else if (arg == "--record") {
        recordFile = *v;
      } else if (arg == "--time") {
        const auto t = host::parseTimeOfDay(*v);
        if (!t) return usageError("--time wants HH:MM:SS, not '" + std::string(*v) + "'");
        timeOfDay = *t;
      } else if (arg == "--mouse") {
        const auto n = parseInt(*v);
        // The test for an empty result comes first, so the comparisons dereference only a parsed
        // number. The upper bound is the largest signed 16-bit value.
        if (!n || *n < 0 || *n > 32767) return usageError("--mouse wants a button count, not '" + std::string(*v) + "'");
        settings.mouseButtons = *n;
      } else if (arg == "--dos") {
        // For "6.22" the dot is at 1, giving major 6 and minor 22. Without a dot, as in "5",
        // substr takes the whole text and the minor is 0. The minor is a whole number and not a
        // fraction, so "6.2" means 2, and "5." is refused for its empty minor.
        const size_t dot = v->find('.');
        const auto major = parseInt(v->substr(0, dot));
        const auto minor = dot == std::string_view::npos ? std::optional<int>(0) : parseInt(v->substr(dot + 1));
        if (!major || !minor || *major < 0 || *major > 255 || *minor < 0 || *minor > 255) {
          return usageError("--dos wants MAJOR.MINOR, not '" + std::string(*v) + "'");
        }
        settings.dosMajor = *major;
        settings.dosMinor = *minor;
      } else if (arg == "--adapter") {
        if (*v == "none") {
          settings.displayCombination = false;
        } else {
          // Base 16 without a prefix: "1A" is 26, while "0x08" is refused because parsing stops at
          // the x.
          const auto code = parseInt(*v, 16);
          if (!code || *code < 0 || *code > 255) return usageError("--adapter wants a hex code or none, not '" + std::string(*v) + "'");
          // Set again here so that a code given after an earlier "--adapter none" takes effect.
          settings.displayCombination = true;
          settings.displayCode = *code;
        }
      } else if (arg == "--mode") {
        const auto mode = parseInt(*v);
        if (!mode || *mode < 0 || *mode > 255) return usageError("--mode wants a mode number, not '" + std::string(*v) + "'");
        settings.reportedMode = *mode;
      }
    } else {
      return usageError("unknown option '" + std::string(arg) + "'");
    }
  }

  // Parsed before any output is opened, so a faulty script leaves existing trace and recording
  // files untouched.
  host::ParsedScript script = host::parseKeyScript(keys);
  if (!script.error.empty()) return usageError(script.error);

  // Held at the level of main because setTrace gets a bare pointer: the stream has to outlive the
  // run, and the pointer is taken back before main returns.
  std::unique_ptr<std::ofstream> traceOut;
  if (!traceFile.empty()) {
    traceOut = std::make_unique<std::ofstream>(traceFile, std::ios::binary);
    if (!*traceOut) {
      std::cerr << "taluko-headless: cannot write " << traceFile << ": " << std::strerror(errno) << '\n';
      return 2;
    }
    platform::setTrace(traceOut.get());
  }

  // The script's items are moved into the host, so script.items is not to be used below this line.
  host::HeadlessHost headless(std::move(script.items), realTime);
  if (!recordFile.empty() && !headless.record(recordFile)) {
    std::cerr << "taluko-headless: cannot write " << recordFile << '\n';
    return 2;
  }
  // Host, settings and start time are all handed over before resetMachine, and the program starts
  // only after it. Keep this order when adding a setting.
  platform::attachHost(headless);
  platform::configureMachine(settings);
  platform::setTimeOfDayAtStart(timeOfDay);
  platform::resetMachine();

  int status = platform::runProgram(driver::runProgram);
  // The recording is finished whatever the program's status was. A failure here replaces only a 0,
  // so a run that ended with 3 still reports 3.
  if (!headless.finish()) {
    std::cerr << "taluko-headless: the recording " << recordFile << " could not be written\n";
    if (status == 0) status = 1;
  }
  platform::setTrace(nullptr);
  return status;
}
