// The depth sort: ascending sector, with the exact order of equal keys.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "platform/error.h"
#include "platform/integer.h"

#include "surface_fixture.h"

namespace {

// Faces 1..keys.size() get the keys; the ring field carries each face's
// place before the sort (1, 2, ...), so the result shows where each went.
void loadKeys(const std::vector<int16_t>& keys) {
  for (size_t i = 0; i < keys.size(); ++i) {
    viewer::FaceRecord face{};
    face.sector = keys[i];
    face.ring = static_cast<int16_t>(i + 1);
    viewer::faces()[static_cast<int32_t>(i + 1)] = face;
  }
}

std::vector<int16_t> places(size_t count) {
  std::vector<int16_t> result;
  for (size_t i = 1; i <= count; ++i) result.push_back(viewer::faces()[static_cast<int32_t>(i)].ring);
  return result;
}

TEST(SortFaces, SmallTables) {
  struct Case {
    const char* what;
    std::vector<int16_t> keys;
    int16_t n;
    std::vector<int16_t> places;  // of faces 1..keys.size() afterwards
  };
  const Case cases[] = {
      {"N = 0 touches nothing", {3, 2, 1}, 0, {1, 2, 3}},
      {"N = 1 touches nothing", {3, 2, 1}, 1, {1, 2, 3}},
      {"N = 2 exchanges", {5, 3}, 2, {2, 1}},
      {"equal pairs are both exchanged", {1, 1, 2, 2}, 4, {2, 1, 4, 3}},
      {"all equal: pairwise from the ends, then halves", {7, 7, 7, 7}, 4, {3, 4, 1, 2}},
      {"distinct ascending stays", {1, 2, 3, 4, 5}, 5, {1, 2, 3, 4, 5}},
      {"descending", {4, 3, 2, 1}, 4, {4, 3, 2, 1}},
      {"pivot of 0 and 1 is 0", {1, 0, 0}, 3, {3, 2, 1}},
      {"pivot of -1 and -2 is -2", {-1, -2, -2}, 3, {3, 2, 1}},
      {"faces beyond N stay", {3, 1, 2, -5, -6}, 3, {2, 3, 1, 4, 5}},
  };
  testsupport::Machine machine;
  viewer::createArrays();
  for (const Case& c : cases) {
    loadKeys(c.keys);
    viewer::sortFaces(c.n);
    EXPECT_EQ(places(c.keys.size()), c.places) << c.what;
  }
}

TEST(SortFaces, NegativeCountIsOutOfRangeAndTouchesNothing) {
  testsupport::Machine machine;
  viewer::createArrays();
  loadKeys({3, 2, 1});
  EXPECT_EQ(testsupport::errorOf([] { viewer::sortFaces(-1); }), platform::kSubscriptOutOfRange);
  EXPECT_EQ(places(3), (std::vector<int16_t>{1, 2, 3}));
}

TEST(SortFaces, MovesWholeRecords) {
  testsupport::Machine machine;
  viewer::createArrays();
  viewer::FaceRecord high{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  viewer::FaceRecord low{-1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -11};
  viewer::faces()[1] = high;
  viewer::faces()[2] = low;
  viewer::sortFaces(2);
  const viewer::FaceRecord& first = viewer::faces()[1];
  const viewer::FaceRecord& second = viewer::faces()[2];
  EXPECT_EQ(first.x1 + first.y1 + first.x4 + first.y4 + first.ring + first.shade, -1 - 2 - 7 - 8 - 10 - 11);
  EXPECT_EQ(second.x1 + second.y1 + second.x4 + second.y4 + second.ring + second.shade, 1 + 2 + 7 + 8 + 10 + 11);
}

// A whole view: 72 positions of 20 faces each, grouped in ascending order.
TEST(SortFaces, WholeViewGroupsTwentyFacesPerPosition) {
  viewertest::ViewerFixture fixture;
  fixture.build(viewertest::surfaceText([](int ring, int sector) { return (ring * 7 + sector * 3) % 40; }), 20);
  viewer::sortFaces(viewer::faceCount());
  std::map<int16_t, std::vector<int16_t>> ringsAt;
  for (int32_t k = 1; k <= 1440; ++k) {
    const viewer::FaceRecord& face = viewer::faces()[k];
    if (k > 1) {
      EXPECT_LE(viewer::faces()[k - 1].sector, face.sector) << "at " << k;
    }
    ringsAt[face.sector].push_back(face.ring);
  }
  ASSERT_EQ(ringsAt.size(), 72u);
  EXPECT_EQ(ringsAt.begin()->first, -53);
  EXPECT_EQ(ringsAt.rbegin()->first, 18);
  for (auto& [position, rings] : ringsAt) {
    EXPECT_EQ(rings.size(), 20u) << "position " << position;
  }
  EXPECT_EQ(viewer::faces()[1].sector, -53);
  EXPECT_EQ(viewer::faces()[20].sector, -53);
  EXPECT_EQ(viewer::faces()[21].sector, -52);
}

// The procedure as first written: whole records exchanged, the pivot the
// real mean of the two end keys rounded half to even.
void referenceSort(std::vector<viewer::FaceRecord>& table, int n) {
  std::vector<std::pair<int, int>> stack = {{1, n}};
  while (!stack.empty()) {
    const auto [lo, hi] = stack.back();
    stack.pop_back();
    if (hi <= lo) continue;
    const auto pivot = platform::roundHalfEven(table[lo].sector / 2.0 + table[hi].sector / 2.0);
    int i = lo, j = hi;
    for (;;) {
      while (i < hi && table[i].sector < pivot) ++i;
      while (j > lo && table[j].sector > pivot) --j;
      if (j <= i) break;
      std::swap(table[i++], table[j--]);
    }
    stack.push_back({lo, i - 1});
    stack.push_back({j + 1, hi});
  }
}

// Random tables, few keys or many, odd and even sums, the whole 16-bit range
// of keys, whole views' sizes:
// the same order as the procedure as first written, equal keys included.
TEST(SortFaces, SameOrderAsTheProcedureAsFirstWritten) {
  testsupport::Machine machine;
  viewer::createArrays();
  std::mt19937 random(1440);
  for (int round = 0; round < 200; ++round) {
    const int n = round % 4 == 0 ? 1440 : std::uniform_int_distribution<int>(0, 100)(random);
    const int spread = std::vector<int>{1, 3, 72, 32767}[round % 4];
    std::uniform_int_distribution<int> key(spread == 32767 ? -32768 : -spread, spread);
    std::vector<int16_t> keys;
    for (int k = 0; k < n; ++k) keys.push_back(static_cast<int16_t>(key(random)));
    loadKeys(keys);
    std::vector<viewer::FaceRecord> expected(1441);
    for (int k = 1; k <= n; ++k) expected[k] = viewer::faces()[k];
    referenceSort(expected, n);
    viewer::sortFaces(static_cast<int16_t>(n));
    for (int k = 1; k <= n; ++k) {
      ASSERT_EQ(viewer::faces()[k].ring, expected[k].ring) << "round " << round << ", face " << k;
    }
  }
}

}  // namespace
