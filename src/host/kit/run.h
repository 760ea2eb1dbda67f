// The run of the program: the machine's one set-up, for every host, and
// the message an interactive host adds after a run-time error.
//
// runMachine sets the machine up: `settings`, `host` attached, `started`
// called (a host's clock may start there; it may be empty), the time of day
// the machine starts with, the power-on state; then runs the program as platform::runProgram
// does and returns its exit status (0, 1 after a run-time error, or the
// status the host ended the program with).
//
// runInteractive is runMachine as every interactive host starts it: a mouse
// driver of kMouseButtons buttons and the local time of day
// (time_of_day.h). After a run-time error, whose own message the machine
// has printed, the screen shows "Press any key" on the next line and
// `showError` holds it until the key, told the message as standard error
// has it (with the file where known).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/host.h"
#include "platform/pc.h"

namespace host {

// The mouse of an interactive host: two buttons, left and right
// (platform::kLeftButton, platform::kRightButton).
inline constexpr int kMouseButtons = 2;

inline constexpr std::string_view kPressAnyKey = "Press any key";

// "Press any key" on the emulated screen, at the cursor, then a line end.
void printPressAnyKey();

struct MachineStart {
  platform::MachineSettings settings;
  uint64_t timeOfDay = 0;  // microseconds after midnight
};

int runMachine(platform::Host& host, const std::function<void()>& program, const MachineStart& start,
               const std::function<void()>& started = {},
               const std::function<void(const std::string&)>& onError = {});

struct InteractiveRun {
  std::function<void()> started;                          // may be empty
  std::function<void(const std::string&)> showError;      // may be empty: no wait
};

int runInteractive(platform::Host& host, const std::function<void()>& program, const InteractiveRun& how);

}  // namespace host
