// An error that ends taluko outside its window (before the window opens, or
// after it closed), shown where a user who started it from a menu looks: in
// a message box of the desktop, as well as on standard error.
//
// The box waits for its OK. It is not shown where there is no display
// (neither DISPLAY nor WAYLAND_DISPLAY is set), nor when
// TALUKO_NO_ERROR_BOX is set (tests and scripts that only read standard
// error); it is never shown while the window is open.
#pragma once

#include <string>

namespace host {

inline constexpr const char* kNoErrorBoxVariable = "TALUKO_NO_ERROR_BOX";

// Writes "taluko: MESSAGE" on standard error, then shows MESSAGE in a box
// titled "Taluko" when a display is there to show it on.
void reportFatalError(const std::string& message);

}  // namespace host
