// The project's one PNG writer and reader (libpng), for the hosts' snapshots
// and the tools' pictures.
//
// Failures are returned: a picture that cannot be written or read gives false
// with a message. A picture is written whole (fileio/whole_file.h): a write
// that fails leaves the file that was there before.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fileio {

struct Rgb {
  uint8_t red, green, blue;
};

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
// Returns false with a message in `error` when it cannot: a file that is not
// a regular file (input_file.h), or a picture of more than `largestPixels`
// pixels, told from its header before anything is allocated. Ancillary
// chunks that do not change the pixels (text, profiles, private chunks) are
// skipped unread; a text chunk of more than 1 MiB, or a chunk that changes
// the pixels of more than 64 KiB, is refused ("PATH: a tEXt chunk of N
// bytes, more than ...").
bool readRgbPng(const std::string& path, size_t largestPixels, int& width, int& height, std::vector<uint8_t>& rgb,
                std::string& error);
// The same, for pictures of up to 2048 x 2048 pixels.
inline bool readRgbPng(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgb, std::string& error) {
  return readRgbPng(path, size_t{2048} * 2048, width, height, rgb, error);
}

}  // namespace fileio
