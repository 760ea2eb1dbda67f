// The time of day as the program reads it, on the machine's clock.
//
// The clock is the host's (host.h): virtual under the headless runner, real
// in the window; the time of day at start is set by the host. Nothing here
// fails.
#pragma once

#include <string>

namespace platform {

// The time of day as "HH:MM:SS"; the seconds are rounded up at hundredths
// of 50 or more. Each reading takes a millisecond of the machine's clock, so
// a loop that polls it lets time pass.
std::string timeOfDayText();

}  // namespace platform
