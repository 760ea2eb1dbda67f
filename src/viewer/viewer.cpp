#include "viewer/viewer.h"

namespace viewer {
namespace {
ViewerSettings current;
int16_t builtFaces = 0;
}  // namespace

void setSettings(const ViewerSettings& settings) { current = settings; }
const ViewerSettings& settings() { return current; }
void setViewSteps(int16_t viewSteps) { current.viewSteps = viewSteps; }
void createArrays() {}
void setShadePalette() {}
void buildFaces() {}
int16_t faceCount() { return builtFaces; }
void sortFaces(int16_t) {}
void drawFaces() {}

}  // namespace viewer
