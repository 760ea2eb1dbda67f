// Run-time errors and the normal end (error.h): both unwind to runProgram
// as exceptions; endProgram closes the files first, so a failure to write
// them is reported as the run-time error it is.
#include "platform/error.h"

#include "platform/files.h"

namespace platform {

void raiseError(const std::string& message) { throw RuntimeError(message); }

void endProgram() {
  closeAllFiles();
  throw ProgramEnd{0};
}

}  // namespace platform
