// The demo's rule for names (names.h).
#include "fileio/names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace fileio {
namespace {

// Whether the entry `name` of `folder` is a directory, through any links;
// an entry that cannot be looked at is none.
bool isDirectory(int folder, const char* name) {
  struct stat status {};
  return ::fstatat(folder, name, &status, 0) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return asciiUpper(x) == asciiUpper(y); });
}

// The exact name is looked up as it is, without listing the folder: every
// open of a bundled file, every view's 3D.DAT. Any other case lists it.
std::optional<std::string> entryFor(int folder, std::string_view name) {
  if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
  const std::string exact(name);
  struct stat status {};
  if (::fstatat(folder, exact.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && !isDirectory(folder, exact.c_str())) {
    return exact;
  }
  // A folder that cannot be searched opens no "." in it, but its own
  // descriptor may still list it.
  int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0 && folder != AT_FDCWD) listed = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
  if (listed < 0) return std::nullopt;
  DIR* listing = ::fdopendir(listed);
  if (listing == nullptr) {
    ::close(listed);
    return std::nullopt;
  }
  ::rewinddir(listing);
  std::optional<std::string> best;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view candidate = entry->d_name;
    if (!sameIgnoringCase(candidate, name) || (best && candidate >= *best && candidate != exact)) continue;
    if (isDirectory(::dirfd(listing), entry->d_name)) continue;
    // The exact name, listed though it could not be looked up (the folder
    // cannot be searched), still comes first.
    best = std::string(candidate);
    if (candidate == exact) break;
  }
  ::closedir(listing);
  return best;
}

std::string matchingName(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return entryFor(AT_FDCWD, path).value_or(path);
  const std::string folderName = slash == 0 ? "/" : path.substr(0, slash);
  const int folder = ::open(folderName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return path;
  const std::optional<std::string> found = entryFor(folder, std::string_view(path).substr(slash + 1));
  ::close(folder);
  return found ? path.substr(0, slash + 1) + *found : path;
}

}  // namespace fileio
