// The search for the demo's data folder (see data_folder.h).
#include "cli/data_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <system_error>

#include "fileio/names.h"

namespace cli {

const std::vector<std::string>& dataFiles() {
  static const std::vector<std::string> files = [] {
    std::vector<std::string> names;
    std::istringstream list(TALUKO_DATA_FILES);
    for (std::string name; list >> name;) names.push_back(name);
    return names;
  }();
  return files;
}

bool holdsDemoData(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool holds = std::all_of(dataFiles().begin(), dataFiles().end(),
                                 [fd](const std::string& name) { return fileio::entryFor(fd, name).has_value(); });
  ::close(fd);
  return holds;
}

std::optional<std::filesystem::path> bundledDataFolder() {
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  // Installed: share/taluko beside the program's bin/, wherever the prefix
  // lies (no prefix is built in). In a build folder (the one CMake keeps its
  // cache in): data/ beside the program.
  const std::filesystem::path bin = program.parent_path();
  std::vector<std::filesystem::path> candidates{bin / ".." / TALUKO_INSTALL_DATADIR / "taluko"};
  if (std::filesystem::is_regular_file(bin / "CMakeCache.txt", ec)) candidates.push_back(bin / "data");
  for (const std::filesystem::path& folder : candidates) {
    if (holdsDemoData(folder)) return folder.lexically_normal();
  }
  return std::nullopt;
}

std::filesystem::path chooseDataFolder(const std::optional<std::filesystem::path>& given) {
  if (given) return *given;
  if (holdsDemoData(".")) return ".";
  if (auto bundled = bundledDataFolder()) return *bundled;
  return ".";
}

}  // namespace cli
