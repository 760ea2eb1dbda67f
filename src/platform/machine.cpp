// The machine as a whole: its host, its clock, the event trace, the power-on
// state, and the run of the program with its way out.
#include <cerrno>
#include <iostream>
#include <string>
#include <new>

#include "platform/error.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/internal.h"
#include "platform/screen.h"

namespace platform {
namespace {

// With no host attached: a virtual clock and no keys.
class DefaultHost : public Host {
 public:
  uint64_t now() override { return clock_; }
  void sleepUntil(uint64_t deadline) override {
    if (deadline > clock_) clock_ = deadline;
  }
  void keyboardEmpty() override { throw ProgramEnd{3}; }

 private:
  uint64_t clock_ = 0;
};

DefaultHost defaultHost;
Host* attached = &defaultHost;
std::ostream* traceStream = nullptr;
uint64_t timeOfDayAtStart = 0;
uint64_t lastDeadline = 0;

constexpr uint64_t kMicrosPerDay = 86'400'000'000ULL;
// A wait that starts within this long of the previous deadline continues
// from it; after a longer pause (a key wait) it starts from now.
constexpr uint64_t kDeadlineSlack = 50'000;

}  // namespace

void attachHost(Host& h) {
  attached = &h;
  lastDeadline = h.now();
}

void detachHost() { attachHost(defaultHost); }

Host& host() { return *attached; }

void setTimeOfDayAtStart(uint64_t microseconds) { timeOfDayAtStart = microseconds % kMicrosPerDay; }

uint64_t timeOfDayMicros() { return (timeOfDayAtStart + attached->now()) % kMicrosPerDay; }

void waitOnClock(uint32_t microseconds) {
  const uint64_t now = attached->now();
  const uint64_t base = (lastDeadline <= now && now - lastDeadline <= kDeadlineSlack) ? lastDeadline : now;
  lastDeadline = base + microseconds;
  attached->sleepUntil(lastDeadline);
}

void setTrace(std::ostream* stream) { traceStream = stream; }
bool tracing() { return traceStream != nullptr; }

void trace(std::string_view event) {
  if (traceStream == nullptr) return;
  *traceStream << attached->now() << ' ' << event << '\n';
}

void resetMachine() {
  closeAllFiles();
  internal::resetDac();
  internal::resetCrtc();
  internal::resetVideo();
  internal::resetText();
  internal::resetKeyboard();
  internal::resetMouseDriver();
  lastDeadline = attached->now();
}

namespace {

// The message on the screen: the text mode, where it can always be read.
void showError(const std::string& message) {
  try {
    setScreenMode(0);
    setTextColor(7, 0);
    printText(message, true);
  } catch (...) {
  }
}

int ended(int status) {
  try {
    closeAllFiles();
  } catch (const RuntimeError& error) {
    // What could not be written at the end is a failure, not a normal end.
    trace(std::string("error ") + error.what());
    std::cerr << error.what() << '\n';
    status = 1;
  }
  if (traceStream != nullptr) {
    trace("end " + std::to_string(status));
    traceStream->flush();
  }
  return status;
}

}  // namespace

int runProgram(const std::function<void()>& program, const std::function<void(const std::string&)>& onError) {
  std::string message, detail;
  try {
    program();
    return ended(0);
  } catch (const ProgramEnd& end) {
    return ended(end.status);
  } catch (const RuntimeError& error) {
    message = error.what();
    detail = error.detail();
  } catch (const std::bad_alloc&) {
    message = kOutOfMemory;
  }
  trace("error " + message);
  std::cerr << program_invocation_short_name << ": " << message << (detail.empty() ? "" : ": " + detail) << '\n';
  try {
    closeAllFiles();
  } catch (const RuntimeError& error) {
    std::cerr << program_invocation_short_name << ": " << error.what() << '\n';
  }
  showError(message);
  if (onError) {
    try {
      onError(detail.empty() ? message : message + ": " + detail);
    } catch (const ProgramEnd&) {
    }
  }
  return ended(1);
}

}  // namespace platform
