// Small surfaces and a fresh machine for the viewer's tests.
#pragma once

#include <functional>
#include <string>

#include "platform/platform.h"
#include "support/machine.h"
#include "viewer/viewer.h"

namespace viewertest {

// The text of a 3D.DAT: 20 lines of 72 radii, radius(ring, sector).
inline std::string surfaceText(const std::function<int(int, int)>& radius) {
  std::string text;
  for (int ring = 1; ring <= 20; ++ring) {
    for (int sector = 1; sector <= 72; ++sector) {
      text += std::to_string(radius(ring, sector));
      text += sector < 72 ? "," : "\r\n";
    }
  }
  return text;
}

// A machine in graphics mode with the viewer's arrays and settings, working
// in a temporary folder.
class ViewerFixture {
 public:
  ViewerFixture() {
    machine.useTempDir();
    platform::setScreenMode(12);
    viewer::createArrays();
    viewer::setSettings(viewer::ViewerSettings{});
  }

  // Writes `text` as 3D.DAT, opens it as file 1 and builds the faces.
  void build(const std::string& text, int16_t viewSteps) {
    machine.writeFile("3D.DAT", text);
    platform::closeFile(1);
    platform::openFile("3D.DAT", 'I', 1);
    viewer::setViewSteps(viewSteps);
    viewer::buildFaces();
  }

  testsupport::Machine machine;
};

}  // namespace viewertest
