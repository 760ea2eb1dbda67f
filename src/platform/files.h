// Numbered files 1..255 and memory-image files.
//
// Names are found on the machine's disk (disk.h) regardless of case, as DOS
// did; a name with a path separator raises "Bad file name". Modes:
//   'I' input: an existing file, else "File not found";
//   'O' output: created or emptied;
//   'B' binary: read and written; a missing file reads as empty and is only
//       created when something is written to it.
// Opening a number that is open raises "File already open"; reading or
// writing a number that is not open raises "Bad file number".
//
// Made of: files.cpp (the table, opening, writing, blocks), text_items.cpp
// (the text readers and their window), memory_images.cpp, all over the disk
// access of file_access.cpp; the number grammar is number_lexer's.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

void openFile(std::string_view name, char mode, int16_t number);
void closeFile(int16_t number);     // a number that is not open is left alone
void closeAllFiles();
int16_t freeFileNumber();           // the lowest number not in use
// Whether `name` names a file on the machine's disk (same look-up as openFile).
bool fileExists(std::string_view name);

// What keeps the file `name` from being read, found as openFile finds it:
// kMissing (no entry stands for it), kDirectory (a directory has the name as
// it is, and nothing else does), kNotRegular (a FIFO, a device, a socket),
// kUnreadable (the system's `reason`: "Permission denied", a loop of links);
// kNone when it can be read, with its `size`. Nothing is opened that could block.
enum class FileTrouble { kNone, kMissing, kDirectory, kNotRegular, kUnreadable };
struct FileCheck {
  FileTrouble trouble = FileTrouble::kNone;
  std::string reason;
  int64_t size = 0;  // with kNone, the file's size in bytes
};
FileCheck checkFile(std::string_view name);
// Where the file `name` lies, for the user: "NAME (in FOLDER)".
std::string placeOnDisk(std::string_view name);
int32_t fileLength(int16_t number);

// The next number item of a text file: items are separated by commas, blanks
// or line ends; a fraction is rounded half to even; a value outside
// -32768..32767 raises "Overflow"; no item left raises "Input past end of
// file". An item that is not a number reads as its numeric prefix (0 if none).
int16_t readFileNumber(int16_t number);
// The next target.size() items into target, in order, as that many calls of
// readFileNumber would read them: an error leaves the items before it stored.
void readFileNumbers(int16_t number, std::span<int16_t> target);

// The same item rules over a text in memory, items longer than 64 KiB cut
// as a file's are; raises as readFileNumber.
std::vector<int16_t> readNumbers(std::string_view text, size_t count);

// The next text field: 0x00 bytes are dropped; leading blanks are skipped
// until the first other byte (a 0x00 counts as one, so blanks after it stay);
// the field ends at a comma or the end of the line (CR, LF or CR LF); a field
// opening with a double quote runs to the next double quote. At the end of
// the file raises "Input past end of file".
std::string readField(int16_t number);

// The bytes, then CR LF.
void writeLine(int16_t number, std::string_view bytes);
// Writes what is buffered for the file to disk.
void flushFile(int16_t number);

// `target.size()` bytes from the 1-based byte `position`; past the end: 0.
void readFileBlock(int16_t number, int32_t position, std::span<uint8_t> target);

// Memory-image file: tag 0xFD, segment, offset, length (little-endian
// words), then `length` bytes. Loading reads them into `array` from element
// `start` (a file shorter than its header or its length raises "Bad file
// mode"; data that would pass the array's end raises "Subscript out of
// range"). Saving writes `count` bytes from element `start`.
void loadMemoryImage(std::string_view name, std::span<int16_t> array, size_t start);
void saveMemoryImage(std::string_view name, std::span<const int16_t> array, size_t start, uint16_t count);

}  // namespace platform
