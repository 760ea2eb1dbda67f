// The user's own surface on the machine's disk (own_surface.h).
#include "programs/own_surface.h"

#include <string_view>

#include "fileio/input_file.h"
#include "platform/disk.h"
#include "viewer/viewer.h"

namespace programs {

// Checks a file in stages, size before content, and replaces the disk's surface entry only after
// the last check, so every early return leaves the old entry in place.
bool takeSurface(const std::string& file, std::string& why) {
  fileio::InputFile in;
  std::string bytes;
  if (!in.open(file)) {
    // For "a.dat" the cut is 5 + 2 = 7 characters, which relies on the error text starting with
    // the name exactly as passed in.
    why = "cannot be read: " + in.error().substr(file.size() + 2);  // after "PATH: "
    return false;
  }
  // Judged before the bytes are read, so a file of an impossible size is refused without loading
  // it.
  why = viewer::surfaceSizeFault(static_cast<size_t>(in.size()));
  if (!why.empty()) return false;
  if (!in.readAll(viewer::kLargestSurface, bytes)) {
    why = "cannot be read: " + in.error().substr(file.size() + 2);
    return false;
  }
  why = viewer::surfaceFault(bytes);
  if (!why.empty()) return false;
  platform::machineDisk().put(viewer::kSurfaceFile, std::move(bytes));
  return true;
}

}  // namespace programs
