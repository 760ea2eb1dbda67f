// Presentation: the intro, the system probes and the closing screen.
//
// (stub: the intro and the closing screen join with their own change)
#pragma once

namespace presentation {

void playIntro();
// Ends the program; never returns.
[[noreturn]] void showClosingScreen();

}  // namespace presentation
