#include "palette/palette.h"

namespace palette {
void createSharedPalette() {}
}  // namespace palette
