// The demo as the tests run it: its data files, the keys of its intro and
// of the whole run, and the snapshots the whole run takes. The driver tests,
// the golden tests and both golden/regenerate scripts (through those tests)
// share these, so a change to the run is made once.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "cli/data_folder.h"

namespace testsupport {

// The files of data/ the whole demo reads (cli::dataFiles), and those the
// intro reads: all but the surface.
inline const std::vector<std::string> kDemoData = cli::dataFiles();
inline const std::vector<std::string> kIntroData = [] {
  std::vector<std::string> files = cli::dataFiles();
  std::erase(files, std::string("3D.DAT"));
  return files;
}();

// Keys that take the program from its start to the first prompt: one for
// each key wait of the intro.
inline const std::string kToPrompt = "xx";

// The whole run, as a key script, with a snapshot at every key wait and at
// the end; and the snapshots it takes, in order (tests/driver/golden).
inline const std::string kWholeRun =
    "{shot 1-panel.png}x{shot 2-picture.png}x{shot 3-prompt.png}45\\r{shot 4-view.png}x"
    "{shot 5-prompt.png}0\\r{shot 6-banner.png}";
inline const std::vector<std::string> kWholeRunShots = {"1-panel.png", "2-picture.png", "3-prompt.png",
                                                        "4-view.png",  "5-prompt.png",  "6-banner.png"};

// Set by a golden/regenerate script: the golden tests write their pictures
// instead of comparing them.
inline bool regeneratingGolden() { return std::getenv("TALUKO_REGENERATE_GOLDEN") != nullptr; }

}  // namespace testsupport
