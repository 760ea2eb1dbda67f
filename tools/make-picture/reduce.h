// The picture's 16 colours and the pixels that use them.
//
// reduceToSixteen chooses the palette by k-means in the Oklab space, entry 0
// held at black (it also colours the screen around the picture), the others
// ordered from dark to light and rounded to the DAC's 6 bits before any pixel
// takes them. Pixels are then dithered by Floyd-Steinberg error diffusion
// over serpentine rows. The result depends on nothing but the colours given.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/pc.h"
#include "scene.h"

namespace reduce {

struct SixteenColours {
  std::array<platform::DacColour, 16> palette{};
  std::vector<uint8_t> pixels;  // entries 0..15, row by row
};

SixteenColours reduceToSixteen(const std::vector<scene::Colour>& colours, int width, int height);

}  // namespace reduce
