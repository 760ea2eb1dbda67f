// Asking an X window to close, as a window manager does: kept apart because
// Xlib's macros clash with GoogleTest's names.
#pragma once

#include <string>

// Sends WM_DELETE_WINDOW to `window` on `display`; false when it cannot.
bool askWindowToClose(const std::string& display, unsigned long window);

// Sends `window` an empty client message on a connection of its own, as
// SDL wakes its event wait, and waits for the server's answer: an error
// when the window is gone, which Xlib's own handler ends the process for.
void wakeWindowAndWait(const std::string& display, unsigned long window);
