// Planted beside the leaks: the door, by a relative path and by the include
// path, which the check lets pass.
#include "../../platform/display.h"
#include "platform/error.h"
