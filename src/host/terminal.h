// The terminal host: the final text screen as terminal text, so that what
// the program left on the screen stays in view after its window is gone, as
// it stayed on the DOS prompt. Reads the text cells through the display door;
// nothing here fails.
#pragma once

#include <string>

namespace host {

// The text screen as terminal lines, trailing blank lines removed. With
// colours, the text mode's attributes as ANSI colour codes (attribute 07h as
// the terminal's own colours); without, plain UTF-8. The graphics screen's
// text always goes out plain.
std::string textScreenForTerminal(bool colours);

}  // namespace host
