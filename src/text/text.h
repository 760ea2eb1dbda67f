// Bitmap text: the glyph stores, the font loaders, the composition tables and
// the drawing of syllables, single-byte glyphs and mixed-script strings.
//
// (stub: the text module joins with its own change)
#pragma once

#include <cstdint>
#include <string_view>

namespace text {

// Creates hangulGlyphs and englishGlyphs (blank) and the composition tables.
void createGlyphStores();
// Fills jamoIndexMap, vowelSetByInitial and setsByVowel from the 202 numbers
// of the table text, row by row.
void fillCompositionTables(std::string_view tableText);

}  // namespace text
