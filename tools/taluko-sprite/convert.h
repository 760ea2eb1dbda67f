// The conversions of taluko-sprite between RGB pictures and the demo's
// memory-image (.SPR) and palette (.PAL) files.
//
// - Entry 0 stays black unless the background is free: the intro shows the
//   picture on a screen of entry 0, so any other colour there frames it. The
//   picture's colours, counted after each 8-bit component becomes a 6-bit
//   DAC component (v * 63 / 255 rounded), take the other 15 entries (its
//   black shares entry 0). A picture whose colours fit is taken exactly:
//   the n-th colour met in reading order takes the n-th free entry (with a
//   free background, entry n - 1 of all 16). More colours are reduced by the
//   tools' reduction, entry 0 held black (tools/reduce: median cut and
//   k-means in Oklab, entries dark to light, Floyd-Steinberg dithering in
//   linear light). With a fixed palette the entries are those given: colours
//   found among them map exactly (the first equal entry), any other picture
//   is fitted to them the same way. The same picture always gives the same
//   result.
// - The .SPR is what the program's own saveBlockFile writes for the picture
//   drawn at (0, 0): the block and its 4 spare bytes. The .PAL holds the 48
//   numbers, one "red,green,blue" line per entry, CR LF. Both are written
//   whole and put in place together (fileio/whole_file.h): a failure or a signal
//   leaves both as they were.
// - Failures throw std::runtime_error with a message for the user.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/pc.h"
#include "fileio/png_codec.h"

namespace spritetool {

struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // 3 bytes a pixel, row by row
};

using Palette = std::array<platform::DacColour, 16>;

struct SixteenColours {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;                 // entries 0..15, row by row
  Palette palette{};                           // unused entries 0, 0, 0
  int sourceColours = 0;                       // distinct DAC colours of the picture
  int usedEntries = 0;
  bool reduced = false;                        // fitted: not every colour was an entry
};

// The largest block the memory-image files can hold: ceil(w / 8) * h <= 16381,
// and no more than the 640 x 480 screen.
bool fitsBlockFile(int width, int height);

// The picture scaled down, keeping its shape, to fit width x height (each
// pixel the mean of those it covers); a picture that fits is returned as it is.
RgbPicture fittedDown(const RgbPicture& picture, int width, int height);

// 8 bits to the DAC's 6.
uint8_t dacComponent(uint8_t v);

SixteenColours toSixteenColours(const RgbPicture& picture, bool dither, const std::optional<Palette>& fixed = {},
                                bool freeBackground = false);

// The 16 entries of a palette file (48 numbers, 0..63 each).
Palette readPaletteFile(const std::filesystem::path& pal);

void writeSpriteFiles(const SixteenColours& image, const std::filesystem::path& spr, const std::filesystem::path& pal);

// The block of a memory-image file with the palette of a palette file.
fileio::IndexedImage readSpriteFiles(const std::filesystem::path& spr, const std::filesystem::path& pal);

}  // namespace spritetool
