// The run and the message after an error (run.h).
#include "host/kit/run.h"

#include "host/kit/time_of_day.h"
#include "platform/display.h"

namespace host {

// Sets the machine up in a fixed order, then runs the program to its exit status. runInteractive
// supplies the mouse and clock time, and on an error prints the prompt before calling showError.
void printPressAnyKey() { platform::printMessageLine(kPressAnyKey); }

int runMachine(platform::Host& host, const std::function<void()>& program, const MachineStart& start,
               const std::function<void()>& started, const std::function<void(const std::string&)>& onError) {
  platform::configureMachine(start.settings);
  platform::attachHost(host);
  // Calling an empty std::function throws, hence the test.
  if (started) started();
  platform::setTimeOfDayAtStart(start.timeOfDay);
  platform::resetMachine();
  return platform::runProgram(program, onError);
}

int runInteractive(platform::Host& host, const std::function<void()>& program, const InteractiveRun& how) {
  MachineStart start;
  start.settings.mouseButtons = kMouseButtons;
  start.timeOfDay = localTimeOfDayMicros();
  // Capturing `how` by reference works because it outlives the runMachine call.
  return runMachine(host, program, start, how.started, [&how](const std::string& said) {
    printPressAnyKey();
    if (how.showError) how.showError(said);
  });
}

}  // namespace host
