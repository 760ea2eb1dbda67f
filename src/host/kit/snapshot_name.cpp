// The snapshot's name (snapshot_name.h).
#include "host/kit/snapshot_name.h"

#include <cstdio>
#include <system_error>

namespace host {

std::string snapshotFileName(int n) {
  char name[32];
  std::snprintf(name, sizeof name, "taluko-%04d.png", n);
  return name;
}

SnapshotName nextSnapshotName(const std::filesystem::path& folder, const std::filesystem::path& subfolder) {
  // The folder itself: it is made when missing, so anything else there is
  // said as what it is.
  {
    std::error_code ec, followedError;
    const std::filesystem::path place = folder / subfolder;
    const std::filesystem::file_status own = std::filesystem::symlink_status(place, ec);
    const std::filesystem::file_status followed = std::filesystem::status(place, followedError);
    if (!ec && own.type() == std::filesystem::file_type::symlink &&
        followed.type() == std::filesystem::file_type::not_found) {
      const std::filesystem::path target = std::filesystem::read_symlink(place, ec);
      return {{}, subfolder.string() + " is a symbolic link to " + target.string() + ", which is not there"};
    }
    if (!ec && !followedError && followed.type() != std::filesystem::file_type::not_found &&
        followed.type() != std::filesystem::file_type::directory) {
      return {{}, subfolder.string() + " is not a folder"};
    }
  }
  constexpr int kLast = 9999;
  for (int n = 1; n <= kLast; ++n) {
    const std::filesystem::path shown = subfolder / snapshotFileName(n);
    const std::filesystem::path path = folder / shown;
    std::error_code ec;
    // A link counts as taken, dangling or not: it is not followed here.
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found) return {path, ""};
    if (ec) return {{}, "cannot look up " + shown.string() + ": " + ec.message()};
  }
  return {{}, (subfolder / "").string() + " holds taluko-0001.png to taluko-9999.png already"};
}

}  // namespace host
