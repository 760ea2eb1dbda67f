// The module PALETTE: the shared palette store, DAC access, palette files and
// fades.
//
// (stub: the palette module joins with its own change)
#pragma once

namespace palette {

// Creates the SharedPalette: six arrays of 16 intensities, all 0.
void createSharedPalette();

}  // namespace palette
