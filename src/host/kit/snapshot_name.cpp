// The snapshot's name (snapshot_name.h).
#include "host/kit/snapshot_name.h"

#include <cstdio>
#include <system_error>

namespace host {

SnapshotName nextSnapshotName(const std::filesystem::path& folder, const std::filesystem::path& subfolder,
                              const std::string& stem, const std::string& extension) {
  constexpr int kLast = 9999;
  for (int n = 1; n <= kLast; ++n) {
    char number[8];
    std::snprintf(number, sizeof number, "-%04d", n);
    const std::string name = stem + number + extension;
    const std::filesystem::path shown = subfolder / name;
    const std::filesystem::path path = folder / shown;
    std::error_code ec;
    // A link counts as taken, dangling or not: it is not followed here.
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found) return {path, ""};
    if (ec) return {{}, "cannot look up " + shown.string() + ": " + ec.message()};
  }
  return {{}, (subfolder / "").string() + " holds " + stem + "-0001" + extension + " to " + stem + "-9999" + extension +
                  " already"};
}

}  // namespace host
