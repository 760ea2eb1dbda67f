// The program (driver.h): start-up, the viewer's prompt loop and the way
// out through the closing screen. It owns the composition table text; every
// failure is a run-time error of the module that meets it, ending the run.
#include "driver/driver.h"

#include <cmath>

#include "palette/palette.h"
#include "platform/platform.h"
#include "presentation/presentation.h"
#include "text/text.h"
#include "viewer/viewer.h"

namespace driver {

const std::string_view kCompositionTableText =
    // jamoIndexMap row 0: initial consonants
    "0,0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,0,0,0,0,0,0,0,0,0,0,0\r\n"
    // row 1: vowels
    "0,0,0,1,2,3,4,5,0,0,6,7,8,9,10,11,0,0,12,13,14,15,16,17,0,0,18,19,20,21,0,0\r\n"
    // row 2: final consonants
    "0,0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,0,17,18,19,20,21,22,23,24,25,26,27,0,0\r\n"
    // vowelSetByInitial: without, with a final consonant
    "0,0,1,1,1,1,1,1,1,1,1,1,1,1,1,1,0,1,1,1\r\n"
    "0,2,3,3,3,3,3,3,3,3,3,3,3,3,3,3,2,3,3,3\r\n"
    // setsByVowel: final set, initial set without and with a final consonant
    "0,0,2,0,2,1,2,1,2,3,0,2,1,3,3,1,2,1,3,3,1,1\r\n"
    "0,0,0,0,0,0,0,0,0,1,3,3,3,1,2,4,4,4,2,1,3,0\r\n"
    "0,5,5,5,5,5,5,5,5,6,7,7,7,6,6,7,7,7,6,6,7,5\r\n";

int16_t viewStepsFor(int16_t typedAngle) {
  return static_cast<int16_t>(std::floor(typedAngle / 10.0));
}

void startUp() {
  text::createGlyphStores();
  text::fillCompositionTables(kCompositionTableText);
  viewer::createArrays();
  palette::createSharedPalette();
  presentation::playIntro();
  viewer::setSettings(viewer::ViewerSettings{});
  platform::setScreenMode(0);
}

void runViewer() {
  for (;;) {
    platform::setScreenMode(viewer::settings().viewScreenMode);
    platform::clearScreen();
    platform::setTextColor(15);
    platform::locateCursor(1, 1);
    const int16_t typedAngle = platform::inputNumber(kPrompt);
    viewer::setViewSteps(viewStepsFor(typedAngle));
    if (typedAngle == 0) return;

    platform::locateCursor(1, 1);
    platform::printText(kWaitMessage, true);
    platform::closeFile(1);
    platform::openFile(viewer::kSurfaceFile, 'I', 1);
    viewer::setShadePalette();
    viewer::buildFaces();
    platform::locateCursor(1, 1);
    platform::printText(kWaitMessage, true);
    viewer::sortFaces(viewer::faceCount());
    viewer::drawFaces();
    platform::waitKey();
  }
}

void runProgram() {
  startUp();
  runViewer();
  presentation::showClosingScreen();
}

}  // namespace driver
