// The local time of day (time_of_day.h).
#include "host/kit/time_of_day.h"

#include <ctime>

namespace host {

// Turns a clock reading into microseconds since local midnight, with localtime_r splitting the
// whole seconds and the fraction added back.
uint64_t timeOfDayMicros(std::chrono::system_clock::time_point t) {
  const auto sinceEpoch = std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch());
  // Rounds down, not towards zero, so the remainder stays non-negative before 1970: -0.25 s
  // becomes second -1 plus 750000 microseconds.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
  const std::time_t whole = static_cast<std::time_t>(seconds.count());
  std::tm local{};
  localtime_r(&whole, &local);
  const auto micros = static_cast<uint64_t>((sinceEpoch - seconds).count());
  return (static_cast<uint64_t>(local.tm_hour) * 3600 + static_cast<uint64_t>(local.tm_min) * 60 +
          static_cast<uint64_t>(local.tm_sec)) * 1'000'000 + micros;
}

uint64_t localTimeOfDayMicros() { return timeOfDayMicros(std::chrono::system_clock::now()); }

}  // namespace host
