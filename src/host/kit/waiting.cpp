// What the program waits for (waiting.h): the names and the key waits.
#include "host/kit/waiting.h"

namespace host {

std::string_view waitingName(Waiting waiting) {
  switch (waiting) {
    case Waiting::running:
      return "running";
    case Waiting::anyKey:
      return "any-key";
    case Waiting::prompt:
      return "prompt";
    case Waiting::view:
      return "view";
    case Waiting::errorKey:
      return "error-key";
    case Waiting::ended:
      return "ended";
  }
  return "running";
}

Waiting waitingAt(KeyWait shown) {
  switch (shown) {
    case KeyWait::view:
      return Waiting::view;
    case KeyWait::prompt:
      return Waiting::prompt;
    case KeyWait::none:
    case KeyWait::other:
      break;
  }
  return Waiting::anyKey;
}

}  // namespace host
