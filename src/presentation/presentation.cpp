// The intro and the closing screen.
//
// playIntro builds the title and system-information panel while the palette
// is black, fades it in, waits for a key, scrolls the picture up 87 rows by
// moving the CRT display start, shows DORAVIN.SPR with its own palette, waits
// for a key, fades out and leaves a blank screen with the display start at 0.
// showClosingScreen fades what is shown to black, prints the banner in the
// text mode and ends the program.
#include "presentation/presentation.h"

#include <cmath>

#include "delay/delay.h"
#include "mouse/mouse.h"
#include "palette/palette.h"
#include "platform/platform.h"
#include "sprite/sprite.h"
#include "text/text.h"

namespace presentation {
namespace {

constexpr int16_t kNoBackground = -1;
constexpr int16_t kScrollEnd = 7040;

// The key waits of the intro end at once on a key already waiting.
void waitForKey() {
  while (platform::readKey().empty()) {
  }
}

void draw(int16_t x, int16_t y, std::string_view text, int16_t colour) {
  text::drawText(x, y, text, colour, kNoBackground);
}

void blackOutAttributes() {
  for (int16_t attribute = 1; attribute <= 15; ++attribute) platform::setPaletteEntry(attribute, 0);
}

void setDisplayStart(int16_t offset) {
  platform::portOut(0x3D4, 0x0C);
  platform::portOut(0x3D5, static_cast<int16_t>(std::floor(offset / 256.0)));
  platform::portOut(0x3D4, 0x0D);
  platform::portOut(0x3D5, static_cast<int16_t>(offset % 256));
}

}  // namespace

void playIntro() {
  platform::setScreenMode(12);
  palette::loadPaletteFile("QEL.PAL");
  blackOutAttributes();
  text::loadHangulFont("HANGUL.FNT");
  text::loadEnglishFont("ENGLISH.FNT");

  platform::fillBox(0, 0, 300, 86, 15);
  platform::fillBox(0, 2, 300, 22, 1);
  platform::fillBox(301, 2, 701, 22, 15);

  draw(512, 5, "KALDRONE VIMESH", 4);
  draw(4, 5, "3D PROJECT 'TALUKO'", 15);
  draw(4, 28, "DOS VERSION :", 0);
  draw(116, 28, numberText(getDosVersion()), 0);
  draw(4, 48, "VIDEO ADAPT :", 0);
  draw(116, 48, detectVideoAdapter(), 0);
  draw(4, 68, "MOUSE DRIVE :", 0);
  int16_t present = 0, buttons = 0;
  mouse::resetMouse(present, buttons);
  draw(114, 68, mouseText(present, buttons), 0);

  palette::fadeIn(10000);
  waitForKey();

  int16_t scrollOffset = 0;
  do {
    setDisplayStart(scrollOffset);
    scrollOffset = platform::add16(scrollOffset, 80);
    delay::waitMicroseconds(2500);
  } while (scrollOffset < kScrollEnd);

  blackOutAttributes();
  palette::loadPaletteFile("DORAVIN.PAL");
  sprite::showBlockFile(220, 190, "DORAVIN.SPR", 1);
  palette::fadeIn(20000);
  waitForKey();
  palette::fadeOut(10000);
  platform::fillBox(0, 0, 639, 479, 0);
  setDisplayStart(0);
}

void showClosingScreen() {
  static constexpr std::string_view kBanner =
      "       K    A    L    D    R    O    N    E    V    I    M    E    S    H       ";
  static_assert(kBanner.size() == 80);

  mouse::hideMousePointer();
  int16_t first = 0, last = 15;
  palette::readDacRange(first, last);
  palette::fadeOut(10000);
  platform::setScreenMode(0);
  platform::clearScreen();
  platform::printText("", true);
  platform::setTextColor(15, 3);
  platform::printText(kBanner, true);
  platform::setTextColor(7, 0);
  platform::printText("", true);
  platform::endProgram();
}

}  // namespace presentation
