// The surface viewer (viewer.h): its settings and module arrays (the
// profile's two edges and the face table); the projection, shading, depth
// sort and face drawing. A short or bad 3D.DAT fails as the file services do.
#include "viewer/viewer.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>
#include <vector>

#include "platform/error.h"
#include "platform/files.h"
#include "platform/integer.h"
#include "platform/screen.h"

namespace viewer {
namespace {

using platform::add16;
using platform::mul16;
using platform::sub16;
using platform::toInt16;

constexpr int16_t kBackground = 3;
constexpr int16_t kFillBorder = 1;
constexpr int16_t kFaceCapacity = 1440;
constexpr int16_t kProfileCapacity = 90;

ViewerSettings current;
platform::Array<int16_t> upperEdge;
platform::Array<int16_t> lowerEdge;
platform::Array<FaceRecord> faceTable;
int16_t lastFace = 0;

// Colour numbers (red + 256 green + 65536 blue) of attributes 4..15.
constexpr int32_t colourOf(int32_t red, int32_t green, int32_t blue) { return red + 256 * green + 65536 * blue; }
constexpr int32_t kShadeRamp[12] = {
    colourOf(48, 35, 30), colourOf(51, 38, 33), colourOf(54, 41, 36), colourOf(57, 44, 39),
    colourOf(58, 47, 42), colourOf(59, 50, 45), colourOf(60, 53, 48), colourOf(61, 55, 51),
    colourOf(62, 58, 54), colourOf(63, 61, 57), colourOf(63, 62, 60), colourOf(63, 63, 63),
};

// The angle of sector position p in radians, with the program's own pi.
double angleOf(int16_t p) { return mul16(p, current.sectorDegrees) * current.piValue / 180.0; }

// What a face's projection takes from its sector position alone, the same in
// every ring: the sines of its two angles and its four y fields.
struct SectorView {
  int16_t position;
  double sine1, sine2;
  int16_t y1, y2, y3, y4;
  int16_t light;  // what the light adds to a face's shade here
  // sine2 is the next data sector's sine1 (the last sector's next is the
  // first): a face's second x on an edge is then the next face's first.
  bool secondIsNextFirst;
};

int16_t lightChange(int16_t p);

SectorView viewOf(int16_t p) {
  const double first = angleOf(p);
  const double second = angleOf(add16(p, 1));  // not reduced at p = 18
  SectorView view{};
  view.position = p;
  view.sine1 = std::sin(first);
  view.sine2 = std::sin(second);
  view.y1 = toInt16(std::cos(first) * current.tilt - current.scale);
  view.y2 = toInt16(std::cos(second) * current.tilt - current.scale);
  view.y3 = toInt16(std::cos(first) * current.tilt);
  view.y4 = toInt16(std::cos(second) * current.tilt);
  view.light = lightChange(p);
  return view;
}

int16_t horizontal(double sine, int16_t radius) { return toInt16(sine * mul16(radius, current.scale)); }

// The x of an edge's corners at a face's two angles: the radius at data
// sector j at the first, the one at j + 1 at the second.
struct EdgeCorners {
  int16_t first, second;
};

EdgeCorners edgeCorners(SectorView view, int16_t radiusHere, int16_t radiusNext) {
  return {horizontal(view.sine1, radiusHere), horizontal(view.sine2, radiusNext)};
}

FaceRecord projectFace(SectorView view, EdgeCorners upper, EdgeCorners lower) {
  return {upper.first, view.y1, upper.second, view.y2, lower.first, view.y3, lower.second, view.y4, 0, 0, 0};
}

constexpr int16_t startingShade(int16_t dv) {
  if (dv <= -3) return 13;
  if (dv >= 3) return 7;
  return static_cast<int16_t>(10 - dv);
}

constexpr int16_t slopedShade(int16_t shade, int16_t dh) {
  if (dh == -1) return shade == 11 ? 12 : 11;
  if (dh <= -2) return shade == 12 ? 13 : 12;
  if (dh == 1) return shade == 9 ? 8 : 9;
  if (dh >= 2) return shade == 8 ? 7 : 8;
  return shade;
}

// The shade before the light, by dv and dh: neither rule tells apart a dv
// below -3 from -3, one above 3 from 3, nor a dh below -2 from -2, one above
// 2 from 2, so the two clamped index a table of all 35 answers.
struct ShadeTable {
  int16_t shade[7][5];
};

constexpr ShadeTable kUnlitShades = [] {
  ShadeTable table{};
  for (int16_t dv = -3; dv <= 3; ++dv) {
    for (int16_t dh = -2; dh <= 2; ++dh) table.shade[dv + 3][dh + 2] = slopedShade(startingShade(dv), dh);
  }
  return table;
}();

int16_t unlitShade(int16_t dv, int16_t dh) {
  return kUnlitShades.shade[std::clamp<int16_t>(dv, -3, 3) + 3][std::clamp<int16_t>(dh, -2, 2) + 2];
}

// A face's shade from its edges' radii, with the light's change at its sector.
int16_t litShade(int16_t light, int16_t upperHere, int16_t upperNext, int16_t lowerHere) {
  return static_cast<int16_t>(unlitShade(sub16(upperHere, lowerHere), sub16(upperHere, upperNext)) + light);
}

bool within(int16_t d, int16_t low, int16_t high) { return d >= low && d <= high; }

// The light darkens or brightens a face by its sector position alone.
int16_t lightChange(int16_t p) {
  int16_t d = sub16(p, current.lightSector);
  if (d > 18) d = sub16(d, 36);
  int16_t change = 0;
  if (within(d, -44, -28)) --change;
  if (within(d, -38, -34)) --change;
  if (within(d, -17, 17)) --change;
  if (within(d, -8, 8)) ++change;
  if (within(d, -1, 1)) ++change;
  return change;
}

struct Point {
  int16_t x, y;
};

struct Corners {
  Point p1, p2, p3, p4;
};

Corners screenCorners(FaceRecord face) {
  const int16_t row = mul16(face.ring, current.scale);
  auto at = [row](int16_t x, int16_t y) {
    return Point{add16(x, current.originX), add16(add16(row, y), current.originY)};
  };
  return {at(face.x1, face.y1), at(face.x2, face.y2), at(face.x3, face.y3), at(face.x4, face.y4)};
}

// The outline runs p1, p2, p4, p3 and back to p1.
void outline(Corners c, int16_t colour) {
  const platform::ScreenPoint corners[] = {{c.p1.x, c.p1.y}, {c.p2.x, c.p2.y}, {c.p4.x, c.p4.y}, {c.p3.x, c.p3.y}};
  platform::drawOutline(corners, colour);
}

// The seed coordinate: the 16-bit sum of the four corners over 4.0, held in
// single precision as the program held it.
float seedOf(int16_t a, int16_t b, int16_t c, int16_t d) {
  return static_cast<float>(add16(add16(add16(a, b), c), d) / 4.0);
}

void paintFace(FaceRecord face) {
  const Corners c = screenCorners(face);
  outline(c, kFillBorder);
  const float sx = seedOf(c.p2.x, c.p1.x, c.p3.x, c.p4.x);
  const float sy = seedOf(c.p2.y, c.p1.y, c.p3.y, c.p4.y);
  platform::floodFill(sx, sy, face.shade, kFillBorder);
  platform::redrawOutline(face.shade);  // the same outline, in the face's shade
}

}  // namespace

void setSettings(const ViewerSettings& settings) { current = settings; }
const ViewerSettings& settings() { return current; }
void setViewSteps(int16_t viewSteps) { current.viewSteps = viewSteps; }

void createArrays() {
  upperEdge = platform::Array<int16_t>(0, kProfileCapacity);
  lowerEdge = platform::Array<int16_t>(0, kProfileCapacity);
  faceTable = platform::Array<FaceRecord>(0, kFaceCapacity);
}

void setShadePalette() {
  for (int16_t attribute = 4; attribute <= 15; ++attribute) {
    platform::setPaletteEntry(attribute, kShadeRamp[attribute - 4]);
  }
}

int16_t shadeFace(int16_t p, int16_t upperHere, int16_t upperNext, int16_t lowerHere) {
  return litShade(lightChange(p), upperHere, upperNext, lowerHere);
}

void buildFaces() {
  const int16_t sectors = current.sectorCount;
  // Data sector j sits at the same position in every ring: count once.
  platform::Array<SectorView> views(1, sectors);
  int16_t counter = sub16(current.viewSteps, 55);
  for (int16_t j = 1; j <= sectors; ++j) {
    counter = add16(counter, 1);  // the counter itself is never reduced
    views[j] = viewOf(counter > 18 ? sub16(counter, 72) : counter);
  }
  // The same sine and the same radius make the same x: only where the
  // positions jump (past 18) do the two angles differ.
  for (int16_t j = 1; j <= sectors; ++j) views[j].secondIsNextFirst = views[j].sine2 == views[j < sectors ? j + 1 : 1].sine1;

  for (int16_t j = 1; j <= sectors; ++j) lowerEdge[j] = current.startRadius;
  lowerEdge[sectors + 1] = lowerEdge[1];
  // A ring's upper edge is the ring above's lower edge: its corners are
  // projected once and carried down.
  platform::Array<EdgeCorners> lowerCorners(1, sectors);
  for (int16_t j = 1; j <= sectors; ++j) lowerCorners[j] = edgeCorners(views[j], lowerEdge[j], lowerEdge[j + 1]);

  // Elements 1..sectors + 1 of both edges are there (lowerEdge's were just
  // set, and the two have the same bounds): the rings index them unchecked.
  int16_t* const upper = &upperEdge[sectors + 1] - sectors;
  int16_t* const lower = &lowerEdge[sectors + 1] - sectors;
  const SectorView* const view = &views[1] - 1;
  EdgeCorners* const corners = &lowerCorners[1] - 1;
  for (int16_t r = 1; r <= current.ringCount; ++r) {
    std::copy(lower + 1, lower + 1 + sectors, upper + 1);
    platform::readFileNumbers(1, std::span<int16_t>(lower + 1, static_cast<size_t>(sectors)));
    upper[sectors + 1] = upper[1];
    lower[sectors + 1] = lower[1];

    // Each x once where two faces share it, in the order the faces need
    // them, so that an "Overflow" comes at the same face as ever.
    int16_t first = horizontal(view[1].sine1, lower[1]);
    const int16_t ringFirst = first;
    for (int16_t j = 1; j <= sectors; ++j) {
      const EdgeCorners above = corners[j];
      const int16_t second = j == sectors && view[j].secondIsNextFirst ? ringFirst : horizontal(view[j].sine2, lower[j + 1]);
      corners[j] = {first, second};
      FaceRecord face = projectFace(view[j], above, corners[j]);
      face.sector = view[j].position;
      face.ring = r;
      face.shade = litShade(view[j].light, upper[j], upper[j + 1], lower[j]);
      const int16_t k = sub16(add16(mul16(sectors, r), j), sectors);
      faceTable[k] = face;
      lastFace = k;
      if (j < sectors) first = view[j].secondIsNextFirst ? second : horizontal(view[j + 1].sine1, lower[j + 1]);
    }
  }
}

int16_t faceCount() { return lastFace; }
void setFaceCount(int16_t count) { lastFace = count; }

// The pivot of keys a and b: their mean, halves to even. a / 2.0 + b / 2.0
// is exact in doubles, so the integer form below gives the same pivot.
int16_t pivotOf(int16_t a, int16_t b) {
  const int32_t sum = int32_t{a} + b;
  const int32_t half = sum >> 1;  // rounded down
  return static_cast<int16_t>((sum & 1) == 0 ? half : half + (half & 1));
}

// The exchanges depend on the keys alone: they are made on the keys and the
// faces' places, each pair packed in one 32-bit entry (the key in the high
// half, the place in the low), and the faces are moved once at the end, each
// to where exchanging whole records would have left it. Since a place is
// 0..32767, an entry is below pivot * 65536 exactly when its key is below the
// pivot, and above pivot * 65536 + 65535 exactly when its key is above it.
void sortFaces(int16_t n) {
  if (n < 0) platform::raiseError(platform::kSubscriptOutOfRange);  // the ranges' stack would have no room
  if (n < 2) return;  // the one range pushed would be dropped at once
  // A table shorter than n raises here, before anything moves.
  static_cast<void>(faceTable[1]);
  FaceRecord* const table = &faceTable[n] - (n - 1);

  static std::vector<int32_t> entries;
  entries.resize(static_cast<size_t>(n) + 1);
  int32_t* const entry = entries.data();
  for (int32_t k = 1; k <= n; ++k) entry[k] = int32_t{table[k - 1].sector} * 65536 + k;

  // The ranges still to sort; one entry more than there are faces, as the
  // program declared it, and a sort that needs more stops there.
  static std::vector<std::pair<int32_t, int32_t>> ranges;
  ranges.resize(static_cast<size_t>(n) + 1);
  size_t top = 0;
  auto push = [&](int32_t lo, int32_t hi) {
    if (top == ranges.size()) platform::raiseError(platform::kSubscriptOutOfRange);
    ranges[top++] = {lo, hi};
  };
  push(1, n);
  while (top > 0) {
    const auto [lo, hi] = ranges[--top];
    if (hi <= lo) continue;
    if (hi == lo + 1) {
      // Two faces: the partition exchanges them when the first key is not
      // below the second, and leaves two single faces, pushed and dropped.
      if (top + 2 > ranges.size()) platform::raiseError(platform::kSubscriptOutOfRange);
      const int32_t first = entry[lo];
      const int32_t second = entry[hi];
      const bool exchange = (first >> 16) >= (second >> 16);
      entry[lo] = exchange ? second : first;
      entry[hi] = exchange ? first : second;
      continue;
    }

    const int32_t pivot = pivotOf(static_cast<int16_t>(entry[lo] >> 16), static_cast<int16_t>(entry[hi] >> 16));
    const int32_t below = pivot * 65536;
    const int32_t above = pivot * 65536 + 65535;
    // The scans need no bounds. The pivot lies between the two end keys:
    // when the high end's key is below it, the low end's is above it, and
    // the first exchange is of the two ends. From then on (or from the
    // start) the high end holds a key that stops the upward scan and the
    // low end one that stops the downward scan.
    int32_t* i = entry + lo;
    int32_t* j = entry + hi;
    for (;;) {
      while (*i < below) ++i;
      while (*j > above) --j;
      if (j <= i) break;
      std::swap(*i, *j);
      ++i;
      --j;
    }
    push(lo, static_cast<int32_t>(i - entry) - 1);
    push(static_cast<int32_t>(j - entry) + 1, hi);
  }

  static std::vector<FaceRecord> moved;
  moved.resize(static_cast<size_t>(n));
  for (int32_t k = 1; k <= n; ++k) moved[k - 1] = table[(entry[k] & 0xFFFF) - 1];
  std::copy(moved.begin(), moved.end(), table);
}

void drawFaces() {
  platform::floodFill(0, 0, kBackground, kBackground);
  const int16_t count = lastFace;
  for (int16_t k = 1; k <= count; ++k) paintFace(faceTable[k]);
}

platform::Array<FaceRecord>& faces() { return faceTable; }
const platform::Array<int16_t>& upperProfile() { return upperEdge; }
const platform::Array<int16_t>& lowerProfile() { return lowerEdge; }

std::string surfaceSizeFault(size_t size) {
  return size > kLargestSurface ? "is larger than 1 MB (a surface is a few KB)" : "";
}

// The numbers are read by the machine's own reader of a text in memory,
// which reads items as a file's reader does (platform/files.h), up to the
// first 1Ah: whatever lies past the numbers a view takes is never read.
std::string surfaceFault(std::string_view bytes) {
  if (bytes.empty()) return "is empty";
  if (std::string sized = surfaceSizeFault(bytes.size()); !sized.empty()) return sized;
  const ViewerSettings settings;
  const auto count = static_cast<size_t>(settings.ringCount) * static_cast<size_t>(settings.sectorCount);
  try {
    platform::readNumbers(bytes, count);
  } catch (const platform::RuntimeError& error) {
    if (std::string_view(error.what()) == platform::kOverflow) return "holds a number outside -32768..32767";
    return "holds fewer than " + std::to_string(count) + " numbers (" + std::to_string(settings.ringCount) +
           " rings of " + std::to_string(settings.sectorCount) + ")";
  }
  return "";
}

}  // namespace viewer
