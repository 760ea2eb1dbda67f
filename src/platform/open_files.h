// The table of numbered files (files.cpp) as the text readers (text_items.cpp)
// see it. Included by those two only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/error.h"
#include "platform/file_access.h"

namespace platform::internal {

struct OpenFile {
  char mode = 'I';
  std::string name;      // the name on the machine's disk
  Source disk;           // for reading what is on disk ('I' and 'B')
  int64_t onDisk = 0;    // the file's bytes on disk as this program sees them
  std::string waiting;   // written, not yet on disk: the bytes after onDisk
  // The text readers' window (text_items.cpp): the bytes from file offset
  // windowStart, windowFilled of them; readPos is the read position inside it.
  std::unique_ptr<char[]> window;
  int64_t windowStart = 0;
  size_t windowFilled = 0;
  size_t readPos = 0;
};

// The file openedFile found last, for a run of reads of one file; forgotten
// at every open and close (files.cpp). Inline: every item read asks.
struct LastOpened {
  int16_t number = 0;
  OpenFile* file = nullptr;
};
inline LastOpened lastOpened;

// The open file `number`, looked up in the table; "Bad file number" when it
// is not open.
OpenFile& lookUpOpenFile(int16_t number);

inline OpenFile& openedFile(int16_t number) {
  if (number == lastOpened.number && lastOpened.file != nullptr) return *lastOpened.file;
  return lookUpOpenFile(number);
}

// The open file `number` for reading: an output file is "Bad file mode".
inline OpenFile& fileForReading(int16_t number) {
  OpenFile& file = openedFile(number);
  if (file.mode == 'O') raiseError(kBadFileMode);
  return file;
}

// Up to `count` bytes of the file as this program sees it, from `offset`:
// what is on disk, then what is waiting to be written. Fewer at its end.
size_t readAt(OpenFile& file, int64_t offset, char* target, size_t count);

// The file is closing: its window is kept for the next file read (one is
// kept, never more; text_items.cpp).
void releaseWindow(OpenFile& file);

}  // namespace platform::internal
