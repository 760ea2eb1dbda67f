// The run on an interactive host and the message after an error (run.h).
#include "host/kit/run.h"

#include <string>

#include "host/kit/time_of_day.h"
#include "platform/display.h"
#include "platform/pc.h"

namespace host {

void printPressAnyKey() { platform::printMessageLine(kPressAnyKey); }

int runInteractive(platform::Host& host, const std::function<void()>& program, const InteractiveRun& how) {
  platform::MachineSettings settings = platform::machineSettings();
  settings.mouseButtons = how.mouseButtons;
  platform::configureMachine(settings);
  platform::attachHost(host);
  if (how.started) how.started();
  platform::setTimeOfDayAtStart(localTimeOfDayMicros());
  platform::resetMachine();
  return platform::runProgram(program, [&how](const std::string& said) {
    if (how.sayError) how.sayError(said);
    printPressAnyKey();
    if (how.showError) how.showError();
  });
}

}  // namespace host
