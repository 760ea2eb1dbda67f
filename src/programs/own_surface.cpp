// The user's own surface in a folder of its own (own_surface.h).
#include "programs/own_surface.h"

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "cli/data_folder.h"
#include "viewer/viewer.h"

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

// The whole of `path` into `bytes`, but at most one byte more than a surface
// may hold; false when it cannot be read.
bool readSurface(const std::filesystem::path& path, std::string& bytes) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) return false;
  constexpr size_t kLimit = 1024 * 1024 + 1;
  bytes.resize(kLimit);
  bytes.resize(std::fread(bytes.data(), 1, kLimit, in));
  const bool read = std::ferror(in) == 0;
  std::fclose(in);
  return read;
}

}  // namespace

OwnSurface::OwnSurface(const std::filesystem::path& dataFolder) {
  std::error_code ec;
  dataFolder_ = std::filesystem::absolute(dataFolder, ec);
  if (ec) dataFolder_ = dataFolder;
}

bool OwnSurface::take(const std::filesystem::path& file, std::string& why) {
  std::string bytes;
  if (!readSurface(file, bytes)) {
    why = "cannot be read";
    return false;
  }
  why = viewer::surfaceFault(bytes);
  if (!why.empty()) return false;
  std::string error;
  if (use(bytes, error)) return true;
  why = "cannot be put in place: " + error;
  return false;
}

bool OwnSurface::makeFolder(std::string& error) {
  std::unique_ptr<fileio::ScratchFolder> scratch;
  try {
    scratch = std::make_unique<fileio::ScratchFolder>();
  } catch (const std::runtime_error& e) {
    error = e.what();
    return false;
  }
  const std::filesystem::path& data = dataFolder_;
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
