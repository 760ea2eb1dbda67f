// The window's ways of being woken: SDL's events, and SIGINT or SIGTERM
// from outside, without X in between.
//
// A signal handler may do almost nothing; here it notes the signal and
// writes a byte into a pipe of its own. The window waits for its events in
// waitForEvent, which sleeps on the X connection and that pipe together, so
// that a signal ends the wait at once and no other thread ever has to post
// an SDL event (SDL wakes its own wait through a second X connection, which
// the server may handle after the window is gone). Callers may rely on:
// - between catchEndSignals and releaseEndSignals, SIGINT and SIGTERM only
//   set endSignal() (the first one counts) and end any waitForEvent;
// - waitForEvent returns within its timeout (a negative one: none), and at
//   once for an event pushed by another thread once
//   wakeForEventsFromOtherThreads has run (after SDL_Init, on the thread
//   that waits): SDL announces such an event to a watcher, which writes
//   into the same pipe. Nothing polls at a fixed rate: a wait on X looks
//   for events unannounced only every 2 s. Off X11 (Wayland, KMSDRM) it
//   sleeps in SDL in slices of at most 100 ms;
// - once keepXErrorsFromEnding has run, an X protocol error (a request on a
//   window that is gone) is reported on standard error and the program goes
//   on: Xlib's own handler would end it with status 1. It must run before
//   SDL_Init, which keeps the handler it finds and puts it back at SDL_Quit.
#pragma once

#include <SDL.h>

namespace host {

void catchEndSignals();
void releaseEndSignals();
// The signal caught since catchEndSignals (SIGINT, SIGTERM), or 0.
int endSignal();

void keepXErrorsFromEnding();

void wakeForEventsFromOtherThreads();

// Waits for the next event of SDL for up to timeoutMs, or until a signal is
// caught. True with `event` when one came.
bool waitForEvent(SDL_Window* window, SDL_Event& event, int timeoutMs);

}  // namespace host
