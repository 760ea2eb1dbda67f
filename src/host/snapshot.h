// Snapshots of the display: the current frame in the colours it shows, as an
// indexed picture for the PNG codec (fileio/png_codec.h). Every host that
// saves a snapshot takes it from here, so all of them save the same picture.
#pragma once

#include "fileio/png_codec.h"

namespace host {

// The current frame (platform::currentFrame) with the 16 colours its
// attributes show now (platform::shownColours).
fileio::IndexedImage snapshot();

}  // namespace host
