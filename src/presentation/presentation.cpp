#include "presentation/presentation.h"

#include "platform/platform.h"

namespace presentation {
void playIntro() {}
void showClosingScreen() { platform::endProgram(); }
}  // namespace presentation
