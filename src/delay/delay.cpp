// The module DELAY (delay.h): the BIOS wait of interrupt 15h and the
// seconds-counting wait over the time of day. No state between calls; the
// BIOS's answer is not looked at, so nothing here fails.
#include "delay/delay.h"

#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/integer.h"
#include "platform/pc.h"

namespace delay {

namespace {

constexpr int16_t kSystemServices = 0x15;
constexpr int16_t kWaitService = platform::wrap16(0x8600);  // AH = 86h

// The seconds of "HH:MM:SS": its last two characters.
int16_t secondsOfDay() {
  std::string text = platform::timeOfDayText();
  std::string_view seconds(text);
  seconds.remove_prefix(seconds.size() > 2 ? seconds.size() - 2 : 0);
  return platform::readNumbers(seconds, 1).front();
}

}  // namespace

void waitMicroseconds(int16_t microseconds) {
  platform::RegisterBlock in;
  platform::RegisterBlock out;
  in.ax = kWaitService;
  in.cx = 0;
  in.dx = microseconds;
  int16_t service = kSystemServices;
  platform::callInterrupt(service, in, out);
}

void waitSecondTicks(int16_t ticks) {
  // The count is only ever compared for equality; one below 1 would never
  // be met.
  if (ticks < 1) return;
  int16_t count = 0;
  int16_t previous = 0;
  for (;;) {
    int16_t seconds = secondsOfDay();
    if (seconds != previous) {
      count = platform::add16(count, 1);
      previous = seconds;
    }
    if (count == ticks) return;
  }
}

}  // namespace delay
