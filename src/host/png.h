// The PNG host: snapshots of the display, and the project's one PNG writer
// and reader (libpng), which the tools use as well.
//
// Failures are returned, never thrown: a picture that cannot be written or
// read gives false, with errno set (writing) or a message (reading); a file
// that fails half-way is left as far as it got.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/display.h"

namespace host {

using platform::Rgb;

struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // palette indices, row by row
  std::vector<Rgb> palette;     // 1..256 colours
};

// Writes an 8-bit indexed PNG; returns false (errno set) when the file
// cannot be written.
bool writeIndexedPng(const std::string& path, const IndexedImage& image);

// Reads any PNG as RGB pixels (alpha dropped) into `rgb`, 3 bytes a pixel.
// Returns false with a message in `error` when it cannot.
bool readRgbPng(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgb, std::string& error);

// The snapshot of the display: the current frame in the colours it shows.
IndexedImage snapshot();

}  // namespace host
