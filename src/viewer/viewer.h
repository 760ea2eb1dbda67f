// The surface viewer: reads a surface of revolution, projects and shades its
// faces, sorts them by depth and paints them.
//
// (stub: the viewer's steps join with their own change)
#pragma once

#include <cstdint>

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

void setSettings(const ViewerSettings& settings);
const ViewerSettings& settings();
void setViewSteps(int16_t viewSteps);

// Creates upperProfile, lowerProfile and faces (all zero).
void createArrays();

void setShadePalette();
void buildFaces();
int16_t faceCount();
void sortFaces(int16_t n);
void drawFaces();

}  // namespace viewer
