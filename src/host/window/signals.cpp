// The window's ways of being woken (signals.h).
#include "host/window/signals.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>

namespace host {
namespace {

// How long a wait on X sleeps at most before it looks for events anyway
// (none should come unannounced: this is only a safety net).
constexpr int kSafetySliceMs = 2000;
// An event another thread pushes is announced just before it is queued:
// after the announcement the wait looks again this often, this many times.
constexpr int kAnnouncedRetryMs = 1;
constexpr int kAnnouncedRetries = 20;
// Off X11 SDL's own wait is used, in slices this long, so that a signal is
// seen soon after it came.
constexpr int kSignalSliceMs = 100;

std::atomic<int> caught{0};
// The pipe the handler writes a byte into; made once, kept for the
// process's life, so that a late signal never writes into a closed one.
int wakeRead = -1, wakeWrite = -1;
std::atomic<SDL_threadID> waiter{0};  // the thread that waits for events
struct sigaction interruptBefore {};
struct sigaction terminateBefore {};
bool catching = false;

void wakeTheWaiter() {
  if (wakeWrite < 0) return;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(wakeWrite, &byte, 1);
}

extern "C" void onEndSignal(int signal) {
  const int saved = errno;
  int none = 0;
  caught.compare_exchange_strong(none, signal);
  wakeTheWaiter();
  errno = saved;
}

// Whether anything was in the pipe.
bool drainWakePipe() {
  char bytes[64];
  bool any = false;
  while (wakeRead >= 0 && read(wakeRead, bytes, sizeof bytes) > 0) any = true;
  return any;
}

// Called on the thread that pushes an event, before SDL queues it: one
// pushed from another thread wakes the wait through the pipe.
extern "C" int SDLCALL onEventPushed(void*, SDL_Event*) {
  if (SDL_ThreadID() != waiter) wakeTheWaiter();
  return 0;
}

extern "C" int onXError(Display* display, XErrorEvent* error) {
  char text[160] = "";
  XGetErrorText(display, error->error_code, text, sizeof text);
  std::fprintf(stderr, "taluko: an X request failed and is ignored: %s (request %d)\n", text, error->request_code);
  return 0;
}

// The X connection `window` is drawn over, or null off X11.
Display* x11Display(SDL_Window* window) {
  if (window == nullptr) return nullptr;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  return info.info.x11.display;
}

}  // namespace

void wakeForEventsFromOtherThreads() {
  waiter = SDL_ThreadID();
  SDL_DelEventWatch(onEventPushed, nullptr);
  SDL_AddEventWatch(onEventPushed, nullptr);
}

void catchEndSignals() {
  if (wakeRead < 0) {
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
      wakeRead = fds[0];
      wakeWrite = fds[1];
    }
  }
  drainWakePipe();
  caught = 0;
  struct sigaction action {};
  action.sa_handler = onEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, &interruptBefore);
  sigaction(SIGTERM, &action, &terminateBefore);
  catching = true;
}

void releaseEndSignals() {
  if (!catching) return;
  sigaction(SIGINT, &interruptBefore, nullptr);
  sigaction(SIGTERM, &terminateBefore, nullptr);
  catching = false;
}

int endSignal() { return caught; }

void keepXErrorsFromEnding() { XSetErrorHandler(onXError); }

bool waitForEvent(SDL_Window* window, SDL_Event& event, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  int retries = 0;
  for (;;) {
    if (SDL_PollEvent(&event)) return true;
    if (endSignal() != 0) return false;
    Display* display = x11Display(window);
    int slice = display == nullptr ? kSignalSliceMs : retries > 0 ? kAnnouncedRetryMs : kSafetySliceMs;
    if (timeoutMs >= 0) {
      const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
      if (waited >= timeoutMs) return false;
      slice = std::min(slice, static_cast<int>(timeoutMs - waited));
    }
    if (display == nullptr) {
      if (SDL_WaitEventTimeout(&event, slice)) return true;
      continue;
    }
    // What Xlib has read already, or reads now, SDL takes on the next poll.
    if (XEventsQueued(display, QueuedAfterFlush) > 0) continue;
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wakeRead, POLLIN, 0}};
    poll(fds, wakeRead >= 0 ? 2 : 1, slice);
    if (retries > 0) --retries;
    if (drainWakePipe()) retries = kAnnouncedRetries;
  }
}

}  // namespace host
