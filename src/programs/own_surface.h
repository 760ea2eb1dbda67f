// A surface of the user's own in place of the data folder's 3D.DAT.
//
// The machine opens its files by name in the current folder, so the window
// program runs, once a surface of its own is given (--surface FILE, or a file
// dropped on the window), in a folder made for it: a scratch folder in the
// system's temporary folder (fileio::ScratchFolder, removed at the end, also
// on SIGINT and SIGTERM) that holds 3D.DAT, written whole, and a symbolic link
// to each of the data folder's other files (cli/data_folder.h). The next view
// reads the new 3D.DAT; a view already drawn keeps its own.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "fileio/whole_file.h"

namespace programs {

class OwnSurface {
 public:
  // `dataFolder`: where the other files are (made absolute here).
  explicit OwnSurface(const std::filesystem::path& dataFolder);

  // Puts the surface file `file` in place as the 3D.DAT of the folder the
  // program runs in, making that folder and changing to it the first time.
  // A file is first checked as viewer::surfaceFault checks it. False with
  // `why` when it is not taken, as a phrase after the file's name ("is not
  // text", "cannot be read", "cannot be put in place: REASON"); the surface
  // is then as it was.
  bool take(const std::filesystem::path& file, std::string& why);

  // The folder made, or empty before the first use.
  std::filesystem::path folder() const { return scratch_ ? scratch_->path() : std::filesystem::path(); }

 private:
  bool makeFolder(std::string& error);
  bool use(std::string_view bytes, std::string& error);

  std::filesystem::path dataFolder_;
  std::unique_ptr<fileio::ScratchFolder> scratch_;
  std::filesystem::path surface_;
};

}  // namespace programs
