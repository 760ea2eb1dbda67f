// PNG pictures through libpng: indexed pictures made in memory and written
// whole (whole_file.h), and any picture in.
#include "fileio/png_codec.h"

#include <png.h>

#include <cstdio>
#include <new>
#include <stdexcept>

#include "fileio/input_file.h"
#include "fileio/whole_file.h"

namespace fileio {
namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void noFlush(png_structp) {}

}  // namespace

std::string encodeIndexedPng(const IndexedImage& image) {
  std::string bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    throw std::bad_alloc();
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("the picture cannot be made into a PNG");
  }
  png_set_write_fn(png, &bytes, appendBytes, noFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> colours;
  for (const Rgb& c : image.palette) colours.push_back({c.red, c.green, c.blue});
  png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y) {
    png_write_row(png, image.pixels.data() + static_cast<size_t>(y) * image.width);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return bytes;
}

bool writeIndexedPng(const std::string& path, const IndexedImage& image, std::string& error) {
  return writeWhole(path, encodeIndexedPng(image), error);
}

bool readRgbPng(const std::string& path, size_t largestPixels, int& width, int& height, std::vector<uint8_t>& rgb,
                std::string& error) {
  InputFile file;
  std::FILE* stream = file.open(path) ? file.releaseStream() : nullptr;
  if (stream == nullptr) {
    error = file.error();
    return false;
  }
  struct Closer {
    std::FILE* stream;
    ~Closer() { std::fclose(stream); }
  } closer{stream};
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_stdio(&image, stream)) {
    error = path + ": " + image.message;
    return false;
  }
  if (static_cast<uint64_t>(image.width) * image.height > largestPixels) {
    error = path + ": " + std::to_string(image.width) + " x " + std::to_string(image.height) +
            " pixels, more than the " + std::to_string(largestPixels) + " this reads";
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_RGB;
  rgb.assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    error = path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return true;
}

}  // namespace fileio
