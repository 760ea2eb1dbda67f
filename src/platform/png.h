// Indexed PNG pictures: the one PNG writer and reader of the project.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc.h"
#include "platform/screen.h"

namespace platform {

struct Rgb {
  uint8_t red, green, blue;
};

struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // palette indices, row by row
  std::vector<Rgb> palette;     // 1..256 colours
};

// A 6-bit DAC component as 8 bits: (v * 255 + 31) / 63.
constexpr uint8_t dacTo8Bit(uint8_t v) { return static_cast<uint8_t>((v * 255 + 31) / 63); }

// Writes an 8-bit indexed PNG; returns false (errno set) when the file
// cannot be written.
bool writeIndexedPng(const std::string& path, const IndexedImage& image);

// Reads any PNG as RGB pixels (alpha dropped) into `rgb`, 3 bytes a pixel.
// Returns false with a message in `error` when it cannot.
bool readRgbPng(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgb, std::string& error);

// The snapshot of the display: the current frame with DAC entries 0..15.
IndexedImage snapshot();

}  // namespace platform
