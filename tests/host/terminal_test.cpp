// The terminal host: the text screen as plain lines and as ANSI colours.
#include <gtest/gtest.h>

#include "host/terminal.h"
#include "platform/platform.h"
#include "support/machine.h"

namespace {

class TerminalText : public ::testing::Test {
 protected:
  TerminalText() { platform::setScreenMode(0); }
  testsupport::Machine machine;
};

TEST_F(TerminalText, PlainLinesWithoutTrailingBlankLines) {
  platform::locateCursor(2, 3);
  platform::printText("TALUKO \xF8", true);
  EXPECT_EQ(host::textScreenForTerminal(false), "\n  TALUKO \u00B0\n");
}

TEST_F(TerminalText, ColoursAsAnsiCodesAndPlainAttributeAsTheTerminals) {
  platform::setTextColor(14, 1);
  platform::printText("AB", false);
  platform::setTextColor(7, 0);
  platform::printText("c", false);
  platform::setTextColor(12, 0);
  platform::printText("d", true);
  // 14 on 1: bright yellow on blue; 7 on 0: the terminal's own; 12: bright red.
  EXPECT_EQ(host::textScreenForTerminal(true), "\x1b[0;93;44mAB\x1b[0mc\x1b[0;91;40md\x1b[0m\n");
}

TEST_F(TerminalText, ColouredBackgroundKeepsItsTrailingBlanks) {
  platform::setTextColor(15, 4);
  platform::printText("x  ", true);
  EXPECT_EQ(host::textScreenForTerminal(true), "\x1b[0;97;41mx  \x1b[0m\n");
  EXPECT_EQ(host::textScreenForTerminal(false), "x\n");
}

}  // namespace
