// The host kit's time of day: microseconds after the local midnight.
#include "host/kit/time_of_day.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// The time zone `tz` while it lives, the one before afterwards.
class TimeZone {
 public:
  explicit TimeZone(const char* tz) {
    if (const char* before = std::getenv("TZ")) before_ = before;
    had_ = std::getenv("TZ") != nullptr;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~TimeZone() {
    if (had_) {
      setenv("TZ", before_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  bool had_ = false;
  std::string before_;
};

TEST(TimeOfDay, MicrosecondsAfterTheLocalMidnight) {
  using std::chrono::microseconds;
  struct Case {
    const char* tz;
    int64_t sinceEpoch;  // microseconds
    uint64_t expected;
  } cases[] = {
      {"UTC0", 0, 0},
      {"UTC0", 86'399'999'999, 86'399'999'999},                  // the last microsecond of a day
      {"UTC0", 86'400'000'000, 0},                               // midnight again
      {"UTC0", 1'700'000'000'250'000, 80'000'250'000},           // the microseconds kept
      {"XYZ-2", 0, 7'200'000'000},                               // two hours east
      {"XYZ+5", 3'600'000'000, 20 * 3'600'000'000ull},           // five hours west: the day before
  };
  for (const Case& c : cases) {
    const TimeZone zone(c.tz);
    const std::chrono::system_clock::time_point t{microseconds(c.sinceEpoch)};
    EXPECT_EQ(host::timeOfDayMicros(t), c.expected) << c.tz << " " << c.sinceEpoch;
  }
}

}  // namespace
