// The surface viewer: reads a surface of revolution from file 1, turns it by
// viewSteps sectors, projects and shades its faces, sorts them by depth and
// paints them back to front.
//
// What callers rely on:
// - createArrays runs once before any view; setSettings before the first view.
// - buildFaces reads ringCount x sectorCount numbers from file 1 (left open)
//   and fills faces 1..faceCount(); its run-time errors are the file's
//   ("Input past end of file", "Overflow").
// - All integer sums and products are 16-bit and wrap; every real becomes an
//   integer by rounding half to even.
// - sortFaces(n) reorders faces 1..n by ascending sector with the same
//   exchanges every time, so equal keys always end in the same order.
// - drawFaces paints the whole screen: background 3, then each face in table
//   order (outline 1, fill with its shade, outline in its shade).
// - Two views of the same file and the same viewSteps give the same picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/array.h"

namespace viewer {

// The viewer's settings; the defaults are the program's values.
struct ViewerSettings {
  int16_t viewScreenMode = 12;
  int16_t originX = 190;
  int16_t originY = 50;
  double piValue = 3.1415926;
  int16_t tilt = 0;
  int16_t scale = 4;
  int16_t startRadius = 0;
  int16_t ringCount = 20;
  int16_t viewSteps = 20;
  int16_t lightSector = -9;
  int16_t sectorCount = 72;
  int16_t sectorDegrees = 5;
};

// One face of the surface. x fields are relative to the axis, y fields to the
// ring's lower edge; corners 1 and 2 lie on the upper edge, 3 and 4 on the
// lower; 1 and 3 at the face's first angle, 2 and 4 at its second.
struct FaceRecord {
  int16_t x1, y1, x2, y2, x3, y3, x4, y4;
  int16_t sector;  // sector position; the depth-sort key
  int16_t ring;    // 1..ringCount
  int16_t shade;   // fill attribute, 5..14
};

void setSettings(const ViewerSettings& settings);
const ViewerSettings& settings();
void setViewSteps(int16_t viewSteps);

// Creates upperProfile, lowerProfile (0..90) and faces (0..1440), all zero.
void createArrays();

// Attributes 4..15 := the shade ramp, dark warm grey to white.
void setShadePalette();

// Reads the surface from file 1 and fills faces 1..faceCount().
void buildFaces();

// The shade of a face at sector position p whose upper edge has the radii
// upperHere and upperNext at its two angles and whose lower edge has the
// radius lowerHere at its first angle.
int16_t shadeFace(int16_t p, int16_t upperHere, int16_t upperNext, int16_t lowerHere);

// The index of the last face built.
int16_t faceCount();

// Orders faces 1..n by ascending sector (iterative quicksort); elements
// outside 1..n are not touched.
void sortFaces(int16_t n);

// Fills the screen with attribute 3 and paints faces 1..faceCount().
void drawFaces();

// The module's arrays, for tests and tools.
platform::Array<FaceRecord>& faces();
const platform::Array<int16_t>& upperProfile();
const platform::Array<int16_t>& lowerProfile();
// Sets the count that drawFaces paints (buildFaces sets it too).
void setFaceCount(int16_t count);

// The name the program opens its surface by.
inline constexpr const char* kSurfaceFile = "3D.DAT";
// The largest surface file a host takes from the user (1 MB).
inline constexpr size_t kLargestSurface = size_t{1} << 20;

// Why `bytes` could not be the surface file of a view with the default
// settings, for hosts that take a surface from the user before the program
// reads it: "" exactly when buildFaces reads it without an error (its items
// read as buildFaces reads them, up to the first 1Ah; a word reads as 0, and
// what follows the numbers a view takes is never read); otherwise "is
// empty", "is larger than 1 MB (a surface is a few KB)", "holds fewer than
// 1440 numbers (20 rings of 72)" or "holds a number outside -32768..32767".
std::string surfaceFault(std::string_view bytes);
// The part of surfaceFault that needs only the size, for hosts that refuse
// a file before reading it: "is larger than 1 MB (a surface is a few KB)"
// past the largest surface, "" otherwise.
std::string surfaceSizeFault(size_t size);

}  // namespace viewer
