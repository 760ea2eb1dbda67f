// The time of day as text (clock.h), read on the machine's clock
// (machine.cpp keeps the clock and the time of day at start). Each reading
// lets a millisecond pass, so a polling loop moves the virtual clock.
#include "platform/clock.h"

#include <cstdint>
#include <cstdio>

#include "platform/host.h"

namespace platform {

std::string timeOfDayText() {
  host().poll();
  host().sleepUntil(host().now() + 1000);
  const uint64_t hundredths = timeOfDayMicros() / 10'000;
  uint64_t seconds = hundredths / 100 + (hundredths % 100 >= 50 ? 1 : 0);
  seconds %= 86'400;
  char text[9];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", static_cast<unsigned>(seconds / 3600),
                static_cast<unsigned>(seconds / 60 % 60), static_cast<unsigned>(seconds % 60));
  return text;
}

}  // namespace platform
