// The machine's disk: the folder its files are found in, and entries held in
// memory that stand for names in it. A program or tool gives the machine its
// disk before the run (useDisk); from then on the machine never asks which
// folder the process is in, and nothing here changes it. A machine given no
// disk works in the process's folder, whichever it is (the tests).
//
// Names are found by the demo's rule (fileio/names.h): the exact name, else
// the first entry in byte order that matches regardless of ASCII case and is
// no directory. An entry in memory wins over the folder: its name, regardless
// of case, reads as its bytes whatever the folder holds, and what the program
// writes to that name changes the entry, never the folder. A file already
// open reads on as it was opened.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class Disk {
 public:
  // The process's folder, whichever it is at each use: the disk of a machine
  // that was given none.
  Disk() = default;

  // The folder `folder`, opened now: the disk stays on it, whatever is later
  // done to its name. False, with the system's reason in `error`, when it
  // cannot be opened as a folder; the disk is then as it was.
  bool open(const std::string& folder, std::string& error);

  // From now on `name` (regardless of case) stands for `bytes`.
  void put(std::string_view name, std::string bytes);
  // The bytes `name` stands for as an entry; null when it is no entry.
  std::shared_ptr<const std::string> entry(std::string_view name) const;

  // The folder's descriptor, or AT_FDCWD for the process's folder.
  int folder() const;
  // The folder as the user knows it, for messages: its absolute name when
  // known ("." when the process's folder has none, as when it was deleted).
  std::string folderName() const;

 private:
  struct Folder;
  std::shared_ptr<const Folder> folder_;
  std::map<std::string, std::shared_ptr<const std::string>> entries_;  // by the name in upper case
};

// The machine's disk from now on; set before the program runs. Its entries
// may change between the program's calls (a surface the user gives).
void useDisk(Disk disk);
Disk& machineDisk();

}  // namespace platform
