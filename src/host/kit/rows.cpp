// The changed rows (rows.h).
#include "host/kit/rows.h"

#include <cstring>

namespace host {

std::vector<RowBand> changedRows(const std::vector<uint8_t>& before, const std::vector<uint8_t>& now, int width) {
  if (width <= 0) return {};
  const int rows = static_cast<int>(now.size() / static_cast<size_t>(width));
  if (before.size() != now.size()) return rows > 0 ? std::vector<RowBand>{{0, rows}} : std::vector<RowBand>{};
  const size_t stride = static_cast<size_t>(width);
  const auto differs = [&](int row) {
    const size_t at = static_cast<size_t>(row) * stride;
    return std::memcmp(before.data() + at, now.data() + at, stride) != 0;
  };
  std::vector<RowBand> bands;
  for (int row = 0; row < rows;) {
    if (!differs(row)) {
      ++row;
      continue;
    }
    int end = row + 1;
    while (end < rows && differs(end)) ++end;
    bands.push_back({row, end - row});
    row = end;
  }
  return bands;
}

std::optional<RowBand> spanOf(const std::vector<RowBand>& bands) {
  if (bands.empty()) return std::nullopt;
  const int first = bands.front().first;
  return RowBand{first, bands.back().first + bands.back().count - first};
}

}  // namespace host
