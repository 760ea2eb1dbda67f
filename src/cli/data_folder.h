// Where the programs find the demo's data files (QEL.PAL, the fonts, the
// picture, 3D.DAT).
//
// A program picks the folder and gives it to the machine as its disk
// (platform/disk.h); nothing changes the process's folder. The bundled data
// lies in data/ beside the programs in the build tree (a folder that holds
// CMakeCache.txt), or in share/taluko under the install prefix, found from
// the program's own place only: a prefix may be moved, and the programs name
// none (the .deb's go to /usr whatever the build was configured with).
// Nothing here fails: a folder that holds nothing is simply not chosen.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace cli {

// The files the demo opens, by the names it opens them with (the build's
// list, TALUKO_DATA_FILES in CMakeLists.txt, is the one place they are
// written).
const std::vector<std::string>& dataFiles();

// Whether `folder` holds every one of dataFiles(), each found by the demo's
// rule for names (fileio/names.h: regardless of case, no directory).
bool holdsDemoData(const std::filesystem::path& folder);

// The first bundled data folder that holds the demo's data, if any.
std::optional<std::filesystem::path> bundledDataFolder();

// The folder a program reads the demo's files in: `given` (from --data) when
// there is one, whatever it holds (the run says which file it did not
// find); else the current folder when it holds all of the demo's files; else
// the bundled data; else the current folder.
std::filesystem::path chooseDataFolder(const std::optional<std::filesystem::path>& given);

}  // namespace cli
