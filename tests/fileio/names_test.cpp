// The demo's rule for names: the exact name, else the first entry in byte
// order that matches regardless of ASCII case and is no directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fileio/names.h"

namespace {

namespace fs = std::filesystem;

class NamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("names-test-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir);
  }
  // Makes each entry: "NAME" a file, "NAME/" a directory, "NAME->TARGET" a link.
  void make(const std::vector<std::string>& entries) {
    for (const std::string& entry : entries) {
      const size_t arrow = entry.find("->");
      if (arrow != std::string::npos) {
        fs::create_symlink(entry.substr(arrow + 2), dir / entry.substr(0, arrow));
      } else if (entry.back() == '/') {
        fs::create_directory(dir / entry.substr(0, entry.size() - 1));
      } else {
        std::ofstream(dir / entry) << entry;
      }
    }
  }
  std::string found(const std::string& name) {
    const int folder = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const std::optional<std::string> entry = fileio::entryFor(folder, name);
    ::close(folder);
    return entry.value_or("(none)");
  }
  fs::path dir;
};

TEST_F(NamesTest, TheExactNameFirstElseTheFirstInByteOrderThatIsNoDirectory) {
  const struct {
    std::vector<std::string> entries;
    std::string name, found;
  } cases[] = {
      {{"QEL.PAL", "qel.pal", "Qel.pal"}, "qel.pal", "qel.pal"},
      {{"qel.pal", "Qel.pal"}, "QEL.PAL", "Qel.pal"},
      {{"English.fnt", "ENGLISh.fnt/"}, "ENGLISH.FNT", "English.fnt"},
      {{"ENGLISH.FNT/", "english.fnt"}, "ENGLISH.FNT", "english.fnt"},
      {{"ENGLISH.FNT/", "English/"}, "ENGLISH.FNT", "(none)"},
      {{"sub/", "A.DAT->sub", "a.dat"}, "A.DAT", "a.dat"},  // a link to a directory is one
      {{"A.DAT->gone", "a.dat"}, "A.DAT", "A.DAT"},          // a dangling link is no directory
      {{"a.dat->gone", "A.dAT"}, "A.DAT", "A.dAT"},
      {{"3D.DAT"}, "3D.DA", "(none)"},
      {{"\xC3\xA9.DAT"}, "\xC3\x89.DAT", "(none)"},  // ASCII letters only
  };
  for (const auto& c : cases) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    make(c.entries);
    EXPECT_EQ(found(c.name), c.found) << c.name << " among " << c.entries.front();
  }
}

TEST_F(NamesTest, APathTakesTheRuleInItsFolder) {
  make({"Doravin.Spr", "DORAVIN.SPR/"});
  EXPECT_EQ(fileio::matchingName((dir / "doravin.spr").string()), (dir / "Doravin.Spr").string());
  EXPECT_EQ(fileio::matchingName((dir / "none.spr").string()), (dir / "none.spr").string());
  EXPECT_EQ(fileio::matchingName((dir / "missing" / "x").string()), (dir / "missing" / "x").string());
}

// A folder that cannot be searched: its names are listed, and the exact
// one is still first. (Root searches every folder: the check runs as nobody.)
TEST_F(NamesTest, AFolderThatCannotBeSearchedStillGivesItsExactName) {
  make({"HANGUL.FNT", "hangul.fnt"});
  fs::permissions(dir, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(126);
    ::_exit(found("HANGUL.FNT") == "HANGUL.FNT" && found("Hangul.fnt") == "HANGUL.FNT" ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 126) GTEST_SKIP() << "cannot become nobody";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
