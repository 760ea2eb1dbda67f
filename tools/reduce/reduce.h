// The tools' one reduction of a picture to 16 DAC colours.
//
// reduceToSixteen chooses the entries that are not held: median cut, then
// k-means, in the Oklab space (its lightness with the toe that keeps near
// blacks as close as the eye sees them). A held entry takes the place of the
// cut's box nearest to it and stays put through the k-means rounds. A chosen
// entry becomes the DAC colour nearest to it in Oklab; the chosen entries are
// ordered dark to light and fill the entries not held in index order. A
// chosen colour equal to another entry is dropped, so fewer than 16 entries
// may be in use; an entry not in use is 0, 0, 0 and no pixel takes it.
// Each pixel then takes the entry in use nearest in Oklab (the lowest of equal
// ones), with Floyd-Steinberg error diffusion over serpentine rows when asked:
// the error is carried in linear light, which is what the eye averages over a
// dithered patch. With all 16 entries held the picture is only fitted to them.
// The result depends on nothing but the arguments: the same picture always
// gives the same bytes, in every build.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/pc.h"

namespace reduce {

// A colour in the display's own (gamma) space, each component 0..1.
struct Colour {
  double red = 0;
  double green = 0;
  double blue = 0;
};

struct Settings {
  std::array<std::optional<platform::DacColour>, 16> held{};  // entries kept at these colours
  bool dither = true;
  double carried = 1.0;  // the share of a pixel's error passed on to its neighbours, 0..1
  // Entry 0 is dithered in only where some pixel is nearest to it: a black
  // held for the background never specks a picture that holds no black.
  bool entryZeroOnlyWhereNearest = false;
};

struct Reduction {
  std::array<platform::DacColour, 16> palette{};
  std::array<bool, 16> inUse{};  // the held entries and those chosen
  std::vector<uint8_t> pixels;   // entries 0..15, row by row
};

// `colours` holds width x height colours, row by row from the top.
Reduction reduceToSixteen(const std::vector<Colour>& colours, int width, int height, Settings settings);

}  // namespace reduce
