// The time of day an interactive host starts the machine with: the local
// time, in microseconds after midnight. Nothing here fails.
#pragma once

#include <chrono>
#include <cstdint>

namespace host {

// Microseconds after the local midnight of `t` (the time zone as the C
// library sets it, TZ), its microseconds kept.
uint64_t timeOfDayMicros(std::chrono::system_clock::time_point t);

// The same of the time now.
uint64_t localTimeOfDayMicros();

}  // namespace host
