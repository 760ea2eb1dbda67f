// The host kit's run: the machine set up as every interactive host sets it
// up, and the message after a run-time error on the emulated screen.
#include "host/kit/run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/error.h"
#include "platform/pc.h"
#include "support/machine.h"

namespace {

// The last lines of the text cells that are not blank.
std::vector<std::string> shownLines() {
  // A copy to trim. Only blank lines at the end go, those between texts stay, so back() is the
  // last line written.
  std::vector<std::string> lines = platform::textLines();
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// The callbacks and the program write into one list, so the single comparison at the end checks
// their order, and also that showError is not called on a normal end.
TEST(RunInteractive, AnErrorShowsPressAnyKeyThenWaits) {
  struct Case {
    const char* name;
    bool fails;
    int status;
  } cases[] = {{"normal end", false, 0}, {"run-time error", true, 1}};
  for (const Case& c : cases) {
    testsupport::Machine machine;
    std::vector<std::string> calls;
    std::vector<std::string> linesAtError;
    const host::InteractiveRun how{[&] { calls.push_back("started"); },
                                   [&](const std::string& said) {
                                     calls.push_back("showError " + said);
                                     // The screen is read inside the callback because the message
                                     // has to be there already when showError is called. Read
                                     // after the run, it could not tell which came first.
                                     linesAtError = shownLines();
                                   }};
    const int status = host::runInteractive(
        machine.host,
        [&] {
          calls.push_back("program");
          if (c.fails) throw platform::RuntimeError(platform::kIllegalFunctionCall, "X.DAT (in /f)");
        },
        how);
    EXPECT_EQ(status, c.status) << c.name;
    EXPECT_EQ(platform::machineSettings().mouseButtons, host::kMouseButtons) << c.name;
    std::vector<std::string> expected{"started", "program"};
    if (c.fails) {
      expected.push_back("showError Illegal function call: X.DAT (in /f)");
      // An ASSERT, since with fewer than two lines size() - 2 would wrap round to a huge index.
      ASSERT_GE(linesAtError.size(), 2u) << c.name;
      // The screen shows the bare error text. The detail "X.DAT (in /f)" is only in what showError
      // is given, after a colon.
      EXPECT_EQ(linesAtError[linesAtError.size() - 2], platform::kIllegalFunctionCall) << c.name;
      EXPECT_EQ(linesAtError.back(), host::kPressAnyKey) << c.name;
    }
    EXPECT_EQ(calls, expected) << c.name;
  }
}

TEST(PrintPressAnyKey, ThenTheNextLine) {
  testsupport::Machine machine;
  host::printPressAnyKey();
  // The second call shows that the first ended its line: otherwise both texts would share one.
  host::printPressAnyKey();
  const std::vector<std::string> lines = shownLines();
  EXPECT_EQ(lines, (std::vector<std::string>{"Press any key", "Press any key"}));
}

}  // namespace
