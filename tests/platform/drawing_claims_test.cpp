// Two claims the drawing code rests on, each checked everywhere it is made:
// outlines on the screen find each pixel's minor offset by a multiply with a
// tabled reciprocal, exact for every line that fits on the screen; and the
// whole-screen shortcut of a border-coloured fill trusts every text call to
// tell the attributes it painted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/drawing_reference.h"
#include "platform/internal.h"
#include "platform/platform.h"
#include "support/machine.h"

namespace {

using drawing_reference::kHeight;
using drawing_reference::kWidth;
using drawing_reference::referenceFill;
using drawing_reference::Screen;
using drawing_reference::screenNow;

// Every line that fits on the screen, as an outline of its two ends (the way
// back is the same line): each dx 0..639 with each dy 0..479, going down or,
// every other one, up. Its pixels are the reference line's, one for each step
// of the major coordinate, and the pixels beside each of them across the line
// stay clear; drawn again in 0, the screen is clear for the next.
TEST(OutlineReciprocal, EveryLineOnTheScreenHasTheReferenceLinesPixels) {
  testsupport::Machine machine;
  platform::setScreenMode(12);
  const uint8_t* memory = platform::internal::videoMemory();
  const auto at = [&](int x, int y) {
    return x < 0 || x >= kWidth || y < 0 || y >= kHeight ? 0 : memory[static_cast<size_t>(y) * kWidth + x];
  };
  for (int dx = 0; dx < kWidth; ++dx) {
    for (int dy = 0; dy < kHeight; ++dy) {
      const int sy = (dx + dy) % 2 == 0 ? 1 : -1;
      const int x1 = 0, y1 = sy > 0 ? 0 : kHeight - 1;
      const std::vector<platform::ScreenPoint> ends = {
          {static_cast<int16_t>(x1), static_cast<int16_t>(y1)},
          {static_cast<int16_t>(x1 + dx), static_cast<int16_t>(y1 + sy * dy)}};
      platform::drawOutline(ends, 1);
      const bool xMajor = dx >= dy;
      const int major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
      for (int i = 0; i <= major; ++i) {
        const int k = major == 0 ? 0 : (2 * i * minor + major) / (2 * major);
        const int x = x1 + (xMajor ? i : k), y = y1 + sy * (xMajor ? k : i);
        const int acrossX = xMajor ? 0 : 1, acrossY = xMajor ? 1 : 0;
        if (at(x, y) != 1 || at(x - acrossX, y - acrossY) != 0 || at(x + acrossX, y + acrossY) != 0) {
          FAIL() << "dx " << dx << ", dy " << sy * dy << ": pixel " << i << " of the line should be at " << x << ","
                 << y << " alone across the line";
        }
      }
      platform::drawOutline(ends, 0);
    }
  }
  const Screen screen = screenNow();
  EXPECT_EQ(std::count(screen.begin(), screen.end(), 0), static_cast<std::ptrdiff_t>(screen.size()));
}

// Every text call the platform has, in mode 12, from the cursor and colours
// it finds: printText with and without its line end, wrapping and scrolling;
// the line editor's echo, erase and line end; inputNumber's prompt, echo and
// its messages; runs of calls in different colours.
struct TextCase {
  const char* what;
  std::function<void(testsupport::Machine&)> call;
};

void colours(int16_t fg, int16_t bg, int16_t row, int16_t column) {
  platform::setTextColor(fg, bg);
  platform::locateCursor(row, column);
}

const std::vector<TextCase>& textCases() {
  static const std::vector<TextCase> cases = {
      {"printText", [](auto&) { colours(14, 0, 1, 1); platform::printText("O8#@ NOW SORTING", false); }},
      {"printText, a background", [](auto&) { colours(3, 5, 2, 10); platform::printText("O8#@", false); }},
      {"printText, a blinking colour", [](auto&) { colours(20, 6, 1, 1); platform::printText("OBO", true); }},
      {"printText, a line end", [](auto&) { colours(11, 0, 1, 1); platform::printText("O", true); }},
      {"printText, wrapping", [](auto&) { colours(12, 1, 1, 70); platform::printText(std::string(30, 'O'), false); }},
      {"printText, scrolling", [](auto&) { colours(13, 2, 30, 1); platform::printText("O8", true); }},
      // The scrolls' blank rows, in 0, close a cell in: the fill in 0 must
      // leave it.
      {"printText, scrolling blank rows around a cell", [](auto&) {
         colours(13, 2, 30, 1);
         platform::printText("", true);
         platform::printText("", true);
         platform::locateCursor(30, 10);
         platform::printText("O", true);
       }},
      {"printText, wrapping on the last row", [](auto&) {
         colours(9, 4, 30, 75); platform::printText("O8O8O8O8", false);
       }},
      {"two printText in two colours", [](auto&) {
         colours(10, 0, 1, 1); platform::printText("O8", false);
         colours(4, 7, 5, 5); platform::printText("#@", true);
       }},
      {"echo", [](auto&) { colours(6, 3, 1, 1); platform::internal::echoCharacter('O'); }},
      {"echo, erase", [](auto&) {
         colours(6, 3, 3, 3); platform::internal::echoCharacter('8'); platform::internal::eraseBackward();
       }},
      {"erase in the first column", [](auto&) { colours(2, 8, 4, 1); platform::internal::eraseBackward(); }},
      {"line end on the last row", [](auto&) {
         colours(5, 1, 30, 1); platform::internal::echoCharacter('O'); platform::internal::lineEnd();
       }},
      {"inputNumber", [](testsupport::Machine& machine) {
         machine.host.keys = "9\b\x1b" "40000\rabc\r12\r";
         colours(14, 1, 27, 1); platform::inputNumber("ANGLE");
       }},
  };
  return cases;
}

// After a text call on a screen set to one attribute throughout, a fill in
// the border attribute finds its region by the rule, for every attribute:
// where the calls painted it, the shortcut must not take the screen whole.
TEST(WholeScreenShortcut, BorderColouredFillsAfterEveryTextCallFollowTheRule) {
  for (const TextCase& c : textCases()) {
    for (const int whole : {0, 9}) {
      for (int paint = 0; paint < 16; ++paint) {
        testsupport::Machine machine;
        platform::setScreenMode(12);
        platform::clearScreen();
        if (whole != 0) platform::floodFill(0, 0, static_cast<int16_t>(whole), static_cast<int16_t>(whole));
        c.call(machine);
        Screen expected = screenNow();
        const int seedX = kWidth - 40, seedY = kHeight / 2;
        referenceFill(expected, seedX, seedY, paint, paint);
        platform::floodFill(seedX, seedY, static_cast<int16_t>(paint), static_cast<int16_t>(paint));
        ASSERT_EQ(screenNow(), expected) << c.what << " on a screen of " << whole << ", filled in " << paint;
      }
    }
  }
}

}  // namespace
