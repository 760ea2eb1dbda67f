#include "platform/error.h"

#include "platform/files.h"

namespace platform {

void raiseError(const std::string& message) { throw RuntimeError(message); }

void endProgram() {
  closeAllFiles();
  throw ProgramEnd{0};
}

}  // namespace platform
