// The web host: the emulated PC on a web page, in a <canvas id="screen">.
//
// runOnPage runs the program from the machine's power-on state with a
// 2-button mouse driver and the browser's time of day, and returns the exit
// status. The program stays synchronous: the host's waits suspend it
// (ASYNCIFY) and hand the browser back its event loop. Callers may rely on:
// - The protocol is the host kit's interactive host (host/kit/interactive.h);
//   this file fills its toolkit seam with the browser's clock, input and
//   canvas. A frame is presented (putImageData, the DAC's 6 bits as
//   (v*255+31)/63) only when the display's change counter moved: at most
//   once a display refresh while the program runs, and at once when it
//   starts to wait for a key, so the canvas then shows what a snapshot of
//   the display shows. Only the band of rows from the first to the last that
//   changed (host/kit/rows.h) is put (all of them when the colours or the
//   size changed); a canvas the browser lost and restored gets the whole
//   frame.
// - A key wait sleeps until the next key or mouse event; no timer runs.
// - window.taluko tells the page's scripts the state ("loading", "running",
//   "waiting", "ended"), the exit status and the number of key waits; with
//   ?trace in the address, the event trace, and at each key wait two
//   performance marks whose detail is a time on the trace's clock, in
//   microseconds: "taluko-key-wait-start", when the program began to wait
//   (before the frame is shown), and "taluko-key-wait", once the frame is
//   on the canvas.
// - The turntable (host/kit/turntable.h) as in the window: F9 or the page's
//   Turntable button (talukoTurntable) starts it at a view's key wait and
//   stops it; it types one step an animation frame at speed 1 and the
//   canvas shows only the views meanwhile. window.taluko.turntable tells
//   whether it turns, its direction, frames a step and the steps typed.
// - A run-time error stays on the canvas with "Press any key" until a key
//   (the turntable stops).
// - The page learns what the program waits for, as the machine tells it
//   (host::waitingName: "any-key", "prompt", "view", "error-key"), with the
//   prompt's entry as typed so far and the angle of the view shown, as the
//   kit's turntable follows them (for its live region, which never reads
//   the screen's text), and at each key wait the text the screen shows
//   (window.taluko.text); a tap on the picture
//   (talukoTap) is Space at a key wait but the prompt's, where the page's
//   on-screen keys type (as the keyboard's keys, by their browser names).
// - talukoLayout places the picture in the page's stage with the kit's
//   default scaling (host::place).
// - ?surface=NAME&angle=A[&turntable] in the address: the host types what a
//   user would up to that view (a key at each panel, the angle and Enter
//   at the prompt) and starts the turntable there.
// - After the end the page may run the demo again (talukoRunAgain): from
//   the machine's power-on state, as a fresh page would; runOnPage never
//   returns.
// - talukoSurfaceFault, from the page's program (src/programs/web_main.cpp),
//   says why bytes the user offers could not be the surface, before the page
//   puts them in place.
// Nothing here fails: input the PC has no key for stays the browser's.
#pragma once

#include <functional>

namespace host {

int runOnPage(const std::function<void()>& program);

}  // namespace host
