// A machine in the graphics mode with the text module's stores created and
// the program's composition tables filled, and helpers that write font files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "driver/driver.h"
#include "platform/files.h"
#include "platform/screen.h"
#include "support/machine.h"
#include "text/text.h"

namespace texttest {

class TextTest : public ::testing::Test {
 protected:
  TextTest() {
    machine.useTempDir();
    platform::setScreenMode(12);
    text::createGlyphStores();
    text::fillCompositionTables(driver::kCompositionTableText);
  }

  // A HANGUL.FNT whose glyph g has every row `row(g)`, loaded.
  void loadHangul(const std::function<uint16_t(int)>& row) {
    std::string bytes;
    for (int g = 0; g < 360; ++g) {
      for (int r = 0; r < 16; ++r) {
        bytes += static_cast<char>(row(g) >> 8);
        bytes += static_cast<char>(row(g) & 0xFF);
      }
    }
    machine.writeFile("HANGUL.FNT", bytes);
    text::loadHangulFont("HANGUL.FNT");
  }

  // The pixels of the row from x, `width` long, as '#' (colour) and '.'.
  static std::string pixels(int x, int y, int width, int colour) {
    std::string out;
    for (int i = 0; i < width; ++i) {
      out += platform::getPixel(static_cast<int16_t>(x + i), static_cast<int16_t>(y)) == colour ? '#' : '.';
    }
    return out;
  }

  // How many pixels of the screen are not attribute 0.
  static int inkedPixels() {
    int n = 0;
    for (int y = 0; y < platform::kScreenHeight; ++y) {
      for (int x = 0; x < platform::kScreenWidth; ++x) n += platform::getPixel(static_cast<int16_t>(x), static_cast<int16_t>(y)) != 0;
    }
    return n;
  }

  testsupport::Machine machine;
};

}  // namespace texttest
