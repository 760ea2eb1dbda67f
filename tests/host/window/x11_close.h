// Asking an X window to close, as a window manager does: kept apart because
// Xlib's macros clash with GoogleTest's names.
#pragma once

#include <string>

// Sends WM_DELETE_WINDOW to `window` on `display`; false when it cannot.
bool askWindowToClose(const std::string& display, unsigned long window);
