// An error that ends taluko outside its window (error_box.h).
#include "host/window/error_box.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

namespace host {

// The message goes to standard error first, so it is kept even where no box can be shown. An empty
// display variable counts as unset, while kNoErrorBoxVariable suppresses the box even when empty.
void reportFatalError(const std::string& message) {
  std::fprintf(stderr, "taluko: %s\n", message.c_str());
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool display = (x != nullptr && *x != '\0') || (wayland != nullptr && *wayland != '\0');
  if (!display || std::getenv(kNoErrorBoxVariable) != nullptr) return;
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Taluko", message.c_str(), nullptr);
}

}  // namespace host
