// Where the programs find the demo's data files (QEL.PAL, the fonts, the
// picture, 3D.DAT).
//
// The machine opens files by name in the current folder, so a program picks
// the folder and changes to it before the run. The bundled data lies in
// data/ beside the programs in the build tree (a folder that holds
// CMakeCache.txt), or in share/taluko under the install prefix, found from
// the program's own place only: a prefix may be moved, and the programs name
// none (the .deb's go to /usr whatever the build was configured with).
// Nothing here fails: a folder that holds nothing is simply not chosen.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>

namespace cli {

// The files the demo opens, by the names it opens them with.
inline constexpr std::array<std::string_view, 6> kDataFiles = {"QEL.PAL",     "DORAVIN.PAL", "DORAVIN.SPR",
                                                               "HANGUL.FNT", "ENGLISH.FNT", "3D.DAT"};

// Whether `folder` holds any of kDataFiles (names matched without regard to
// case, as the machine matches them).
bool holdsDemoData(const std::filesystem::path& folder);

// The first bundled data folder that holds the demo's data, if any.
std::optional<std::filesystem::path> bundledDataFolder();

// The folder a program reads the demo's files in: `given` (from --data) when
// there is one; else the current folder when it holds any of the demo's
// files (a folder missing some of them is still the user's, and the run says
// which file it did not find); else the bundled data; else the current
// folder.
std::filesystem::path chooseDataFolder(const std::optional<std::filesystem::path>& given);

}  // namespace cli
