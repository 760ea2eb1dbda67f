// PNG pictures through libpng: indexed pictures made in memory and written
// whole (whole_file.h), and any picture in.
#include "fileio/png_codec.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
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

// ---- the chunks a picture is read from --------------------------------------

// A text chunk (tEXt, zTXt, iTXt) longer than this is refused: libpng would
// hold it, or what it inflates to, whole. No picture needs one.
constexpr uint64_t kLargestTextChunk = 1 << 20;
// The ancillary chunks that change what the pixels look like; every other
// ancillary chunk (text, profiles, times, private chunks) is skipped unread.
constexpr const char* kPixelChunks[] = {"tRNS", "gAMA", "cHRM", "sRGB", "sBIT", "bKGD"};
// None of those is more than a few hundred bytes.
constexpr uint64_t kLargestPixelChunk = 64 * 1024;

// The picture's file as libpng reads it: its signature and chunks as they
// are, less the ancillary chunks that do not change the pixels, which are
// skipped without being read, so their size costs nothing. A chunk over
// its bound ends the reading with `refusal` said.
struct ChunkFilter {
  std::FILE* in = nullptr;
  std::string pending;     // bytes to hand on before reading further
  size_t at = 0;
  uint64_t passing = 0;    // bytes of the current chunk still to hand on
  bool signatureRead = false;
  bool ended = false;
  std::string refusal;
};

uint32_t bigEndian32(const unsigned char* bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

// Reads the next chunk's header and decides: handed on, skipped or refused.
// False at the end of the file or on a refusal.
bool nextChunk(ChunkFilter& filter) {
  unsigned char header[8];
  const size_t got = std::fread(header, 1, sizeof header, filter.in);
  filter.pending.assign(reinterpret_cast<const char*>(header), got);
  filter.at = 0;
  if (!filter.signatureRead) {
    filter.signatureRead = true;
    return got > 0;
  }
  if (got < 8) {
    filter.ended = true;
    return got > 0;
  }
  const uint64_t length = bigEndian32(header);
  const std::string type(reinterpret_cast<const char*>(header) + 4, 4);
  const bool critical = (header[4] & 0x20) == 0;
  const bool shapesPixels = std::any_of(std::begin(kPixelChunks), std::end(kPixelChunks),
                                        [&type](const char* name) { return type == name; });
  if (critical || shapesPixels) {
    if (!critical && length > kLargestPixelChunk) {
      filter.refusal = "a " + type + " chunk of " + std::to_string(length) + " bytes, more than the " +
                       std::to_string(kLargestPixelChunk) + " such a chunk can hold";
      return false;
    }
    filter.passing = length + 4;  // its data and its CRC
    return true;
  }
  if ((type == "tEXt" || type == "zTXt" || type == "iTXt") && length > kLargestTextChunk) {
    filter.refusal = "a " + type + " chunk of " + std::to_string(length) + " bytes, more than the " +
                     std::to_string(kLargestTextChunk) + " a text chunk may have";
    return false;
  }
  filter.pending.clear();
  if (::fseeko(filter.in, static_cast<off_t>(length + 4), SEEK_CUR) != 0) filter.ended = true;
  return !filter.ended;
}

ssize_t readChunks(void* cookie, char* target, size_t size) {
  auto& filter = *static_cast<ChunkFilter*>(cookie);
  size_t done = 0;
  while (done < size) {
    if (filter.at < filter.pending.size()) {
      const size_t count = std::min(size - done, filter.pending.size() - filter.at);
      std::memcpy(target + done, filter.pending.data() + filter.at, count);
      filter.at += count;
      done += count;
    } else if (filter.passing > 0) {
      const size_t wanted = static_cast<size_t>(std::min<uint64_t>(size - done, filter.passing));
      const size_t got = std::fread(target + done, 1, wanted, filter.in);
      filter.passing -= got;
      done += got;
      if (got < wanted) break;
    } else if (filter.ended || !nextChunk(filter)) {
      if (!filter.refusal.empty()) return -1;
      if (filter.at >= filter.pending.size()) break;
    }
  }
  return static_cast<ssize_t>(done);
}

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
  ChunkFilter filter;
  filter.in = stream;
  cookie_io_functions_t functions{};
  functions.read = readChunks;
  std::FILE* chunks = ::fopencookie(&filter, "rb", functions);
  if (chunks == nullptr) {
    std::fclose(stream);
    throw std::bad_alloc();
  }
  struct Closer {
    std::FILE* chunks;
    std::FILE* stream;
    ~Closer() {
      std::fclose(chunks);
      std::fclose(stream);
    }
  } closer{chunks, stream};
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  auto failed = [&] {
    error = path + ": " + (filter.refusal.empty() ? std::string(image.message) : filter.refusal);
    png_image_free(&image);
    return false;
  };
  if (!png_image_begin_read_from_stdio(&image, chunks)) return failed();
  if (static_cast<uint64_t>(image.width) * image.height > largestPixels) {
    error = path + ": " + std::to_string(image.width) + " x " + std::to_string(image.height) +
            " pixels, more than the " + std::to_string(largestPixels) + " this reads";
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_RGB;
  rgb.assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return failed();
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return true;
}

}  // namespace fileio
