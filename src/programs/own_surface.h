// A surface of the user's own in place of the data folder's 3D.DAT, for the
// window program (--surface FILE, or a file dropped on the window): the entry
// 3D.DAT of the machine's disk (platform/disk.h), holding the file's bytes as
// they were when it was taken. The next view reads them; a view already drawn
// keeps its own. The data folder is not touched.
#pragma once

#include <string>

namespace programs {

// Takes the file `file` as the surface of the next view, checked first as
// viewer::surfaceFault checks it. False with `why` when it is not taken, as a
// phrase after the file's name ("holds fewer than 1440 numbers (20 rings of
// 72)", "cannot be read: a FIFO, not a regular file"); the surface is then
// as it was.
bool takeSurface(const std::string& file, std::string& why);

}  // namespace programs
