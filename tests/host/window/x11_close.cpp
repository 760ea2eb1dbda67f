/*
 * Each call opens its own X connection, sends a single client message to the given window and
 * closes the connection again, so the two share no state.
 */
#include "x11_close.h"

#include <X11/Xlib.h>

bool askWindowToClose(const std::string& display, unsigned long window) {
  Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // A nonzero status means only that Xlib could encode the event, not that the window exists or
  // will close.
  const Status sent = XSendEvent(x, window, False, NoEventMask, &event);
  XFlush(x);
  XCloseDisplay(x);
  return sent != 0;
}

void wakeWindowAndWait(const std::string& display, unsigned long window) {
  Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr) return;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.format = 32;
  XSendEvent(x, window, False, NoEventMask, &event);
  XSync(x, False);
  XCloseDisplay(x);
}
