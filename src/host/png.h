// The PNG host: snapshots of the display, and the project's one PNG writer
// and reader (libpng), which the tools use as well.
//
// Failures are returned: a picture that cannot be written or read gives false
// with a message. A picture is written whole (host/output.h): a write that
// fails leaves the file that was there before.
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

// An 8-bit indexed PNG of the picture, as bytes.
std::string encodeIndexedPng(const IndexedImage& image);

// Writes an 8-bit indexed PNG whole; false with "cannot write PATH: REASON"
// in `error` when the file cannot be written.
bool writeIndexedPng(const std::string& path, const IndexedImage& image, std::string& error);

// Reads any PNG as RGB pixels (alpha dropped) into `rgb`, 3 bytes a pixel.
// Returns false with a message in `error` when it cannot.
bool readRgbPng(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgb, std::string& error);

// The snapshot of the display: the current frame in the colours it shows.
IndexedImage snapshot();

}  // namespace host
