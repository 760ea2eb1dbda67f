// What the program waits for now, as every interactive host tells it (the
// page's state, the window's guidance): running, a key after the panel or a
// picture (any key does), the prompt's entry, a view's key wait, the key
// that ends a run-time error's screen, or the end with its exit status.
// KeyFeed (feed.h) keeps it; nothing here fails.
#pragma once

#include <string_view>

#include "host/kit/turntable.h"

namespace host {

enum class Waiting { running, anyKey, prompt, view, errorKey, ended };

// One word for each, for hosts that publish it: "running", "any-key",
// "prompt", "view", "error-key", "ended".
std::string_view waitingName(Waiting waiting);

// What an empty keyboard waits for, from where the machine says the
// program waits (keyWaitNow, turntable.h): a view's key wait, the
// prompt, or any other key wait (the panel, a picture): any key.
Waiting waitingAt(KeyWait shown);

}  // namespace host
