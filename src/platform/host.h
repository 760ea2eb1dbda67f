// The host: the machine's calls into whoever runs it, and the run itself.
//
// The program's modules never see a host. The platform calls it when time
// must pass (the BIOS wait, a time-of-day poll), when the program reads an
// empty keyboard, and to report events for a trace. The hosts live in
// src/host (the headless runner, the SDL window); they read and feed the
// machine through display.h, which includes this header.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

namespace platform {

class Host {
 public:
  virtual ~Host() = default;

  // Microseconds since the machine started; never goes backwards.
  virtual uint64_t now() = 0;

  // Returns once now() >= deadline. The window host presents frames
  // meanwhile; the virtual clock jumps there at once.
  virtual void sleepUntil(uint64_t deadline) = 0;

  // The program found the keyboard buffer empty and is waiting for a key:
  // hand over input (pushKey) or let a little time pass. May end the program
  // by throwing ProgramEnd (window closed, key script exhausted).
  virtual void keyboardEmpty() = 0;

  // The program polls the mouse or the time of day: take in pending input
  // without waiting.
  virtual void poll() {}

  // The display changed mode (for hosts that resize or record).
  virtual void modeChanged() {}
};

// The host the platform talks to; a default virtual-clock host with no keys
// (every key wait ends the program with status 3) until attachHost.
void attachHost(Host& host);
// Back to the default host (before the attached one goes away).
void detachHost();
Host& host();

// Time of day when the machine starts, in microseconds after midnight.
void setTimeOfDayAtStart(uint64_t microseconds);
uint64_t timeOfDayMicros();

// Waits `microseconds` on the machine's clock with an absolute deadline: a
// wait that follows another at once starts from that one's deadline, so a
// run of waits does not drift by the time spent between them.
void waitOnClock(uint32_t microseconds);

// The event trace: one line `<virtual us> <event>` per event, when a stream
// is set (nullptr: no trace).
void setTrace(std::ostream* stream);
bool tracing();
void trace(std::string_view event);

// Puts the machine in its power-on state: video memory, DAC, CRT, keyboard,
// files, mouse driver and text cursor; the settings stay.
void resetMachine();

// Runs the program on the attached host: returns the exit status (0 normal
// end, 1 run-time error, or the status a host ended with). A run-time error
// is written to standard error and shown on the screen, and traced.
// `onError` lets a host show the message its own way after it is printed; it
// gets it as standard error has it, with the detail (the file) where known.
int runProgram(const std::function<void()>& program,
               const std::function<void(const std::string&)>& onError = {});

}  // namespace platform
