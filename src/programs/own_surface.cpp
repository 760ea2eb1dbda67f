// The user's own surface in a folder of its own (own_surface.h).
#include "programs/own_surface.h"

#include <optional>
#include <stdexcept>
#include <system_error>

#include "cli/data_folder.h"

namespace programs {
namespace {

constexpr std::string_view kSurface = "3D.DAT";

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

bool OwnSurface::makeFolder(std::string& error) {
  std::unique_ptr<fileio::ScratchFolder> scratch;
  try {
    scratch = std::make_unique<fileio::ScratchFolder>();
  } catch (const std::runtime_error& e) {
    error = e.what();
    return false;
  }
  const std::filesystem::path data = std::filesystem::absolute(dataFolder_);
  std::error_code ec;
  // The data folder's other files, each by the name the demo opens it with,
  // found as the machine finds them: the exact name, else the first in byte
  // order that matches it ignoring case.
  for (const std::string_view wanted : cli::kDataFiles) {
    if (wanted == kSurface) continue;
    std::optional<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(data, ec)) {
      const std::string name = entry.path().filename().string();
      if (!sameIgnoringCase(name, wanted)) continue;
      if (!found || name == wanted || (*found != wanted && name < *found)) found = name;
    }
    if (!found) continue;  // the run says which file it did not find
    const std::filesystem::path link = scratch->file(std::string(wanted));
    std::filesystem::create_symlink(data / *found, link, ec);
    if (ec) {
      error = "cannot link " + link.string() + ": " + ec.message();
      return false;
    }
  }
  std::filesystem::current_path(scratch->path(), ec);
  if (ec) {
    error = "cannot use the folder " + scratch->path().string() + ": " + ec.message();
    return false;
  }
  scratch_ = std::move(scratch);
  return true;
}

bool OwnSurface::use(std::string_view bytes, std::string& error) {
  if (!scratch_ && !makeFolder(error)) return false;
  if (surface_.empty()) surface_ = scratch_->file(std::string(kSurface));
  return fileio::writeWhole(surface_.string(), bytes, error);
}

}  // namespace programs
