// The search for the demo's data folder (see data_folder.h).
#include "cli/data_folder.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

namespace cli {
namespace {

std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; });
  return text;
}

}  // namespace

bool holdsDemoData(const std::filesystem::path& folder) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = upper(entry.path().filename().string());
    if (std::find(kDataFiles.begin(), kDataFiles.end(), name) != kDataFiles.end() && !entry.is_directory(ec)) return true;
  }
  return false;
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
