// The module PALETTE: the sixteen colours of the graphics mode kept in one
// shared store, moved between that store, the VGA colour table (the DAC) and
// palette files, and animated by fades.
//
// What callers may rely on:
// - sharedPalette() is the one store of the run, created (all 0) by
//   createSharedPalette at start-up. Each array is indexed 0..15; any other
//   entry raises "Subscript out of range". Intensities are DAC units 0..63
//   but are stored unchecked; a DAC write sends the low 8 bits.
// - The DAC is written and read one entry at a time, the index set afresh for
//   every entry (3C8h write / 3C7h read index, then red, green, blue on 3C9h).
// - A brightness level scales v to v * level / 63 rounded half to even.
// - fadeIn and fadeOut write only the DAC (64 steps); the walking fades move
//   the current colours one unit a step toward their goals (63 steps) and
//   rewrite all 16 DAC entries every step. Every step ends with
//   delay::waitMicroseconds(stepDelay), the last step included.
// - Only readDacRange writes through its arguments (it orders first <= last).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/array.h"

namespace palette {

using Intensities = platform::Array<int16_t>;

struct SharedPalette {
  Intensities currentRed, currentGreen, currentBlue;
  Intensities targetRed, targetGreen, targetBlue;
};

// Creates the six arrays of the store, 0..15 each, all 0, in the order
// currentRed, currentGreen, currentBlue, targetRed, targetGreen, targetBlue.
void createSharedPalette();
SharedPalette& sharedPalette();

// ---- DAC access ------------------------------------------------------------

void writeDacEntry(int16_t entry, int16_t red, int16_t green, int16_t blue);
// Reads the entry's three bytes, each stored into red[entry], green[entry],
// blue[entry] right after its own read.
void readDacEntry(int16_t entry, Intensities& red, Intensities& green, Intensities& blue);

// ---- Plain operations --------------------------------------------------------

// Writes the current colours of entries 0..15 scaled by level / 63; the store
// is left as it is.
void setPaletteBrightness(int16_t level);
// Exchanges first and last when first > last, then copies DAC entries
// first..last into the current arrays.
void readDacRange(int16_t& first, int16_t& last);
// Fills the current arrays from a file of 48 numbers (red, green, blue of
// entries 0..15), opened on the lowest free file number. The DAC and the
// targets are not touched. Raises "File not found" or "Input past end of
// file" (entries whose three numbers were read are stored by then).
void loadPaletteFile(std::string_view fileName);
// Stores one current colour; writes it to the DAC only when apply is 1.
void setCurrentColor(int16_t entry, int16_t red, int16_t green, int16_t blue, int16_t apply);
void setTargetColor(int16_t entry, int16_t red, int16_t green, int16_t blue);
// CRT controller start address to 240 and at once back to 0.
void nudgeDisplayStart();

// ---- Fades -------------------------------------------------------------------

// Levels 0 to 63, each shown with setPaletteBrightness and followed by a wait.
void fadeIn(int16_t stepDelay);
// Levels 63 down to 0.
void fadeOut(int16_t stepDelay);
// One unit toward goal, or nothing when equal.
void stepToward(int16_t& component, int16_t goal);
// Saves the DAC colours into the targets, then walks every entry toward its
// gray (single-precision weights 0.3, 0.59, 0.11) scaled per channel by
// level / 63.
void fadeToTintedGray(int16_t redLevel, int16_t greenLevel, int16_t blueLevel, int16_t stepDelay);
// Saves the DAC colours into the targets, then walks every entry toward one
// colour; a later fadeToTarget leads back.
void fadeToColor(int16_t red, int16_t green, int16_t blue, int16_t stepDelay);
// Walks every entry toward its target colour; the targets stay.
void fadeToTarget(int16_t stepDelay);

}  // namespace palette
