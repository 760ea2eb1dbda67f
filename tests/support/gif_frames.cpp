// An animated GIF as the pictures it shows (gif_frames.h), read with giflib.
#include "support/gif_frames.h"

#include <gif_lib.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace testsupport {
namespace {

// A read position over borrowed bytes; readBytes keeps at from passing the end.
struct Reader {
  std::span<const uint8_t> bytes;
  size_t at = 0;
};

// Called by giflib for its input. Near the end it copies only what is left and returns that
// smaller count, which giflib takes as a failed read.
int readBytes(GifFileType* gif, GifByteType* into, int count) {
  auto* reader = static_cast<Reader*>(gif->UserData);
  const size_t n = std::min(static_cast<size_t>(count), reader->bytes.size() - reader->at);
  std::memcpy(into, reader->bytes.data() + reader->at, n);
  reader->at += n;
  return static_cast<int>(n);
}

bool loopsForEver(const SavedImage& first) {
  for (int i = 0; i + 1 < first.ExtensionBlockCount; ++i) {
    const ExtensionBlock& block = first.ExtensionBlocks[i];
    if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
        std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0) {
      // The loop count sits in the block after the name, which is why the search stops one block
      // early. It is stored low byte first, and 0 means for ever: 1, 0, 0 passes, 1, 5, 0 does
      // not.
      const ExtensionBlock& loop = first.ExtensionBlocks[i + 1];
      return loop.ByteCount == 3 && loop.Bytes[0] == 1 && loop.Bytes[1] == 0 && loop.Bytes[2] == 0;
    }
  }
  return false;
}

}  // namespace

GifPictures decodeGif(std::span<const uint8_t> bytes) {
  GifPictures pictures;
  Reader reader{bytes};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, readBytes, &error);
  if (gif == nullptr) {
    pictures.error = GifErrorString(error);
    return pictures;
  }
  if (DGifSlurp(gif) != GIF_OK) {
    // The message is fetched before the close, which frees gif.
    pictures.error = GifErrorString(gif->Error);
    DGifCloseFile(gif, &error);
    return pictures;
  }
  pictures.width = gif->SWidth;
  pictures.height = gif->SHeight;
  // One canvas, black at first, serves all frames, so a frame covering only part of the screen
  // leaves the earlier pixels around it.
  std::vector<uint8_t> canvas(static_cast<size_t>(gif->SWidth) * gif->SHeight * 3, 0);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    const GifImageDesc& d = image.ImageDesc;
    const ColorMapObject* map = d.ColorMap != nullptr ? d.ColorMap : gif->SColorMap;
    GifFrame frame;
    frame.left = d.Left;
    frame.top = d.Top;
    frame.width = d.Width;
    frame.height = d.Height;
    frame.ownColours = d.ColorMap != nullptr;
    GraphicsControlBlock control{};
    if (DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK) frame.delay = control.DelayTime;
    for (int y = 0; y < d.Height; ++y) {
      for (int x = 0; x < d.Width; ++x) {
        const int index = image.RasterBits[static_cast<size_t>(y) * d.Width + x];
        // An index beyond the colour map, or a missing map, gives black.
        const GifColorType c = map != nullptr && index < map->ColorCount ? map->Colors[index] : GifColorType{};
        uint8_t* to = canvas.data() + (static_cast<size_t>(d.Top + y) * gif->SWidth + d.Left + x) * 3;
        to[0] = c.Red;
        to[1] = c.Green;
        to[2] = c.Blue;
      }
    }
    // Stores the whole canvas as it stands now, not just the frame's own rectangle.
    frame.rgb = canvas;
    pictures.frames.push_back(std::move(frame));
  }
  // giflib attaches extension blocks to the image that follows them, so a loop block ahead of the
  // pictures is found with the first.
  if (gif->ImageCount > 0) pictures.loops = loopsForEver(gif->SavedImages[0]);
  DGifCloseFile(gif, &error);
  return pictures;
}

GifPictures decodeGifFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that could not be opened leaves the stream failed without reaching its end.
  if (!in.eof() && in.fail()) {
    GifPictures none;
    none.error = "cannot read " + path;
    return none;
  }
  return decodeGif(bytes);
}

}  // namespace testsupport
