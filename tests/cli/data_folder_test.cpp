// Where the programs find the demo's data: a folder is the data folder when
// it holds all six files (names by the demo's rule) or when --data names it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/data_folder.h"
#include "support/runner.h"

namespace {

namespace fs = std::filesystem;

class DataFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("data-folder-test-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(DataFolderTest, AFolderHoldsTheDataOnlyWithAllSixFilesInAnyCase) {
  const std::vector<std::string>& six = cli::dataFiles();
  ASSERT_EQ(six.size(), 6u);
  ASSERT_EQ(six.back(), "3D.DAT");
  const auto changed = [&six](auto change) {
    std::vector<std::string> names;
    for (const std::string& name : six) names.push_back(change(name));
    return names;
  };
  struct Case {
    std::vector<std::string> files;  // "NAME/" a directory
    bool holds;
  };
  const Case cases[] = {
      {{"3D.DAT"}, false},
      {std::vector<std::string>(six.begin(), six.end() - 1), false},
      {six, true},
      {changed([](std::string name) {  // in another case, each its own
         for (size_t i = 0; i < name.size(); i += 2) name[i] = static_cast<char>(std::tolower(name[i]));
         return name;
       }),
       true},
      {changed([](std::string name) {  // the surface a directory
         if (name.compare("3D.DAT") == 0) name.push_back('/');
         return name;
       }),
       false},
  };
  for (const Case& c : cases) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const std::string& name : c.files) {
      if (name.back() == '/') {
        fs::create_directory(dir / name.substr(0, name.size() - 1));
      } else {
        std::ofstream(dir / name) << "x";
      }
    }
    EXPECT_EQ(cli::holdsDemoData(dir), c.holds) << c.files.size() << " files, the last " << c.files.back();
  }
  EXPECT_FALSE(cli::holdsDemoData(dir / "missing"));
  EXPECT_EQ(cli::chooseDataFolder(dir / "missing"), dir / "missing");  // named: whatever it holds
}

// A surface of one's own beside nothing else (as the README's taluko-surface
// examples make one) leaves the demo whole: the bundled data is read.
TEST_F(DataFolderTest, AFolderWithOneDemoFileRunsTheBundledDemo) {
  std::ofstream(dir / "3D.DAT") << "1,2,3\r\n";
  const testsupport::RunResult run = testsupport::runHeadless(dir, {"--keys", "xx45\\rx0\\r"});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  // Named by --data, the folder is the data folder, and the run says what it lacks.
  const testsupport::RunResult named = testsupport::runHeadless(dir, {"--data", ".", "--keys", "xx45\\rx0\\r"});
  EXPECT_EQ(named.status, 1);
  EXPECT_EQ(named.errors, "taluko-headless: File not found: QEL.PAL (in " + fs::canonical(dir).string() + ")\n");
}

}  // namespace
