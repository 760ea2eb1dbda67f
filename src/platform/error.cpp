#include "platform/error.h"

#include "platform/files.h"

namespace platform {

void raiseError(const std::string& message, const std::string& detail) { throw RuntimeError(message, detail); }

void endProgram() {
  closeAllFiles();
  throw ProgramEnd{0};
}

}  // namespace platform
