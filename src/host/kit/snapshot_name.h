// The name a window's snapshot is saved under: the first free
// SUBFOLDER/taluko-NNNN.png, from 0001 to 9999, in `folder` (by default
// screenshots/ of the folder the program was started in). A name that cannot be looked up (a loop of links, a folder
// that may not be searched) ends the search with its reason, as do 9999
// names taken: the search never runs on. A SUBFOLDER that is a symbolic
// link to nothing, or no folder, is said as such ("screenshots is a
// symbolic link to gone, which is not there").
#pragma once

#include <filesystem>
#include <string>

namespace host {

struct SnapshotName {
  std::filesystem::path path;  // empty when there is none
  std::string error;           // why not: "cannot look up SUBFOLDER/taluko-0001.png: REASON"
};

// The file name of snapshot `n` (1..9999): "taluko-0001.png" for 1. The
// page names its downloads so too.
std::string snapshotFileName(int n);

SnapshotName nextSnapshotName(const std::filesystem::path& folder,
                              const std::filesystem::path& subfolder = "screenshots");

}  // namespace host
