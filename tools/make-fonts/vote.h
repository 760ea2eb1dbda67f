// The vote stage of make-fonts: each letter glyph of HANGUL.FNT voted, pixel
// by pixel, from Unifont's syllables that use it.
#pragma once

#include <vector>

#include "glyphs.h"

namespace fontmaker {

// The letter glyphs voted from `source` (Unifont's syllables), the everyday
// ones (`everyday`) counted apart where they decide.
HangulFont voteHangul(const std::vector<Glyph16>& source, const std::vector<bool>& everyday);

}  // namespace fontmaker
