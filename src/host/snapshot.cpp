// The display's snapshot (snapshot.h).
#include "host/snapshot.h"

#include <array>
#include <utility>

#include "platform/display.h"

namespace host {

// The pixels stay attribute numbers: they are moved, not converted, and the palette is filled in
// attribute order, so a pixel's value picks its colour.
fileio::IndexedImage snapshot() {
  platform::Frame frame = platform::currentFrame();
  fileio::IndexedImage image;
  image.width = frame.width;
  image.height = frame.height;
  image.pixels = std::move(frame.pixels);
  for (const platform::Rgb& c : platform::shownColours()) image.palette.push_back({c.red, c.green, c.blue});
  return image;
}

}  // namespace host
