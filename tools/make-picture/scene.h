// The intro's picture before it meets the 16 colours: a lake at dusk.
//
// The sun has just set behind the mountains on the left, the full moon rises
// on the right over a lake that mirrors the sky; pines stand on the near
// shore. renderScene gives every pixel of the picture as a colour in the
// display's own (gamma) space, each component 0..1, averaged over 16 samples
// a pixel. It uses no random numbers: the same call gives the same colours.
#pragma once

#include <vector>

#include "reduce/reduce.h"

namespace scene {

using Colour = reduce::Colour;

inline constexpr int kWidth = 420;
inline constexpr int kHeight = 290;

// kWidth x kHeight colours, row by row from the top.
std::vector<Colour> renderScene();

}  // namespace scene
