// An animated GIF as the pictures it shows: each frame drawn over the ones
// before it (as the GIFs written here ask: nothing disposed), with its delay
// and its rectangle. For the tests of the GIFs the hosts write.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace testsupport {

struct GifFrame {
  int left = 0, top = 0, width = 0, height = 0;  // the rectangle the frame encodes
  bool ownColours = false;                       // it carries a colour table of its own
  int delay = 0;                                 // centiseconds
  std::vector<uint8_t> rgb;                      // the whole picture shown, 3 bytes a pixel
};

struct GifPictures {
  int width = 0, height = 0;
  bool loops = false;  // the NETSCAPE2.0 block asks to loop for ever
  std::vector<GifFrame> frames;
  std::string error;   // giflib's, when it cannot read the bytes
};

GifPictures decodeGif(std::span<const uint8_t> bytes);
GifPictures decodeGifFile(const std::string& path);

}  // namespace testsupport
