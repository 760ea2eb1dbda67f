// Golden pictures: whole views through taluko-headless, compared byte for
// byte with the snapshots in golden/ (the PNG writer is deterministic).
// To remake them after a deliberate change, run golden/regenerate and look
// at every picture before committing it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/demo.h"
#include "support/machine.h"
#include "support/runner.h"

namespace {

namespace fs = std::filesystem;

// What the program needs before the viewer's first prompt: the intro's keys
// and files.
using testsupport::kIntroData;
const std::string kBeforePrompt = testsupport::kToPrompt;

struct View {
  const char* name;     // golden/<name>.png
  const char* surface;  // copied as 3D.DAT, relative to the source folder
  const char* angle;    // typed at the prompt
};

const View kViews[] = {
    {"vase-45", "data/3D.DAT", "45"},
    {"vase-5", "data/3D.DAT", "5"},
    {"vase-minus5", "data/3D.DAT", "-5"},
    {"vase-360", "data/3D.DAT", "360"},
    {"vase-1000", "data/3D.DAT", "1000"},
    {"bell-120", "data/surfaces/bell.dat", "120"},
    {"shell-200", "data/surfaces/shell.dat", "200"},
    {"pumpkin-90", "data/surfaces/pumpkin.dat", "90"},
    {"steps-300", "tests/viewer/fixtures/steps.dat", "300"},
    {"zeros-45", "tests/viewer/fixtures/zeros.dat", "45"},
};

std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A fresh folder with the intro's files and `surface` as 3D.DAT.
class RunFolder {
 public:
  explicit RunFolder(const std::string& surface) {
    path = machine.useTempDir();
    testsupport::copyData(path, kIntroData);
    fs::copy_file(testsupport::sourceDir() / surface, path / "3D.DAT");
  }

  // Runs taluko-headless here; the run's standard error when it fails.
  std::string run(const std::string& keys) const {
    const testsupport::RunResult result = testsupport::runHeadless(path, {"--keys", keys});
    return result.status == 0 ? "" : "status " + std::to_string(result.status) + ": " + result.errors;
  }

  testsupport::Machine machine;
  fs::path path;
};

// One view of the angle, a snapshot, then 0 to end.
std::string viewKeys(const std::string& angle, const std::string& shot) {
  return kBeforePrompt + angle + "\\r{shot " + shot + "}x0\\r";
}

TEST(GoldenViews, MatchTheSnapshots) {
  for (const View& view : kViews) {
    RunFolder folder(view.surface);
    ASSERT_EQ(folder.run(viewKeys(view.angle, "view.png")), "") << view.name;
    const fs::path golden = testsupport::sourceDir() / "tests/viewer/golden" / (std::string(view.name) + ".png");
    if (testsupport::regeneratingGolden()) {
      fs::copy_file(folder.path / "view.png", golden, fs::copy_options::overwrite_existing);
      continue;
    }
    ASSERT_TRUE(fs::exists(golden)) << golden << " is missing: run tests/viewer/golden/regenerate";
    EXPECT_TRUE(readBytes(folder.path / "view.png") == readBytes(golden)) << view.name << " differs from " << golden;
  }
}

// 365 rounds down to the 36 sectors of 360; a second view of the same entry
// repaints the same picture.
TEST(GoldenViews, SameSectorsAndRepeatedViewsGiveTheSamePicture) {
  RunFolder folder("data/3D.DAT");
  ASSERT_EQ(folder.run(kBeforePrompt + "360\\r{shot a.png}x365\\r{shot b.png}x360\\r{shot c.png}x0\\r"), "");
  const std::string first = readBytes(folder.path / "a.png");
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(readBytes(folder.path / "b.png") == first);
  EXPECT_TRUE(readBytes(folder.path / "c.png") == first);
}

}  // namespace
