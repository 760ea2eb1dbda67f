#include "text/text.h"

namespace text {
void createGlyphStores() {}
void fillCompositionTables(std::string_view) {}
}  // namespace text
