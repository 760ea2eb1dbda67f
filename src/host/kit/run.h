// The run of the program on an interactive host, and the message after a
// run-time error.
//
// runInteractive sets the machine up as every interactive host does: a
// mouse driver with `mouseButtons` buttons, `host` attached, `started`
// called (the host's clock starts there), the local time of day
// (time_of_day.h) and the power-on state; then runs the program. After a
// run-time error, whose own message the machine has printed, the screen
// shows "Press any key" on the next line and `showError` waits for the key.
// Returns the exit status as runProgram does (0, 1 after a run-time error,
// or the status the host ended the program with).
#pragma once

#include <functional>
#include <string_view>

#include "platform/host.h"

namespace host {

inline constexpr std::string_view kPressAnyKey = "Press any key";

// "Press any key" on the emulated screen, at the cursor, then a line end.
void printPressAnyKey();

struct InteractiveRun {
  int mouseButtons = 2;
  std::function<void()> started;    // may be empty
  std::function<void()> showError;  // may be empty: no wait
  // The message as standard error has it, with the file where known, before
  // showError; may be empty.
  std::function<void(const std::string&)> sayError;
};

int runInteractive(platform::Host& host, const std::function<void()>& program, const InteractiveRun& how);

}  // namespace host
