// The window's remembered settings: the file's text both ways, a damaged
// file, and where it is kept.
#include "host/window/settings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>

#include "support/machine.h"

namespace {

using host::ScalingChoice;
using host::WindowSettings;

// Sets environment variables for a test and puts them back after it.
class Environment {
 public:
  // Runs also when a failed assertion leaves the test early, so the tests after it find the
  // environment as it was.
  ~Environment() {
    for (const auto& [name, value] : saved_) {
      // No value stands for a variable that did not exist. It is removed again, not set to an
      // empty text, which getenv would report as present.
      if (value) setenv(name.c_str(), value->c_str(), 1); else unsetenv(name.c_str());
    }
  }
  void set(const std::string& name, const std::optional<std::string>& value) {
    // Keeps what was there before the first change. A test may set one name several times, and
    // saving again would put the test's own value back at the end.
    if (!saved_.contains(name)) {
      const char* old = std::getenv(name.c_str());
      // Copied into a string before setenv or unsetenv is called, since either may invalidate the
      // pointer from getenv.
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) setenv(name.c_str(), value->c_str(), 1); else unsetenv(name.c_str());
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

// Sets all four fields. Cases that are to keep the default size build their settings by hand
// instead.
WindowSettings sized(int width, int height, ScalingChoice scaling, bool fullscreen) {
  WindowSettings settings;
  settings.width = width;
  settings.height = height;
  settings.scaling = scaling;
  settings.fullscreen = fullscreen;
  return settings;
}

TEST(Settings, ReadsWhatItWritesAndTheHandWrittenForms) {
  struct Case {
    std::string text;
    WindowSettings expected;
  };
  // Blanks around names and values, a carriage return at a line's end and a missing last newline
  // are all accepted. A setting not given keeps its default.
  const Case cases[] = {
      {"", WindowSettings{}},
      {"# nothing\n\n", WindowSettings{}},
      {"width=1279\nheight=959\nscaling=sharp\nfullscreen=yes\n", sized(1279, 959, ScalingChoice::sharp, true)},
      {" width = 800 \r\n\theight=600\r\nfullscreen=no", sized(800, 600, ScalingChoice::automatic, false)},
      {"scaling=integer\n", [] {
         // Width and height stay unset here, so writing these settings and reading them back must
         // not bring in a size.
         WindowSettings s;
         s.scaling = ScalingChoice::integer;
         return s;
       }()},
      {"scaling=sharp\n", [] {
         WindowSettings s;
         s.scaling = ScalingChoice::sharp;
         return s;
       }()},
  };
  for (const Case& c : cases) {
    std::string warning;
    EXPECT_EQ(host::parseSettings(c.text, warning), c.expected) << c.text;
    EXPECT_EQ(warning, "") << c.text;
    // And back: what is written reads as it was.
    EXPECT_EQ(host::parseSettings(host::formatSettings(c.expected), warning), c.expected) << c.text;
    // The same variable went through both readings, so this also shows that the written text is
    // read without complaint.
    EXPECT_EQ(warning, "") << c.text;
  }
}

TEST(Settings, ADamagedLineIsIgnoredWithItsNumberAndTheOthersHold) {
  WindowSettings sharp;
  sharp.scaling = ScalingChoice::sharp;
  struct Case {
    std::string text;
    WindowSettings kept;
    std::string warning;
  };
  const Case cases[] = {
      {"scaling=sharp\ncolour=red\n", sharp, "line 2 ignored: unknown setting 'colour'"},
      {"scaling=sharp\nwidth\n", sharp, "line 2 ignored: not name=value"},
      {"width=800\nheight=600\nscaling=blurry\n", sized(800, 600, ScalingChoice::automatic, false),
       "line 3 ignored: scaling wants auto, integer or sharp, not 'blurry'"},
      {"fullscreen=1\nscaling=sharp\n", sharp, "line 1 ignored: fullscreen wants yes or no, not '1'"},
      {"width=0\nheight=480\n", WindowSettings{},
       "line 1 ignored: width wants a whole number from 1 to 16384, not '0'; line 2 ignored: height without width"},
      {"width=640px\nheight=480\nscaling=sharp\n", sharp,
       "line 1 ignored: width wants a whole number from 1 to 16384, not '640px'; line 2 ignored: height without width"},
      {"width=99999999999\nheight=480\n", WindowSettings{},
       "line 1 ignored: width wants a whole number from 1 to 16384, not '99999999999'; line 2 ignored: height "
       "without width"},
      {"scaling=sharp\nscaling=integer\n", sharp, "line 2 ignored: 'scaling' given twice"},
      {"scaling=sharp\nwidth=640\n", sharp, "line 2 ignored: width without height"},
      {std::string("\x89PNG\r\n\x1A\n\0\0\nA\nB\nwidth=1\nheight=1\n", 32), sized(1, 1, ScalingChoice::automatic, false),
       "line 1 ignored: not name=value; line 2 ignored: not name=value; line 3 ignored: not name=value; 2 more "
       "ignored"},
      // What the file holds never reaches a terminal as it is.
      {"scaling=\x1b]0;owned\x07\nfull\x1b[2Jscreen=yes\n", WindowSettings{},
       "line 1 ignored: scaling wants auto, integer or sharp, not '\\x1b]0;owned\\x07'; line 2 ignored: unknown "
       "setting 'full\\x1b[2Jscreen'"},
      {"scaling=" + std::string(100, 'z') + "\n", WindowSettings{},
       "line 1 ignored: scaling wants auto, integer or sharp, not '" + std::string(40, 'z') + "...'"},
  };
  for (const Case& c : cases) {
    std::string warning;
    EXPECT_EQ(host::parseSettings(c.text, warning), c.kept) << c.text;
    EXPECT_EQ(warning, c.warning) << c.text;
  }
}

TEST(Settings, KeptUnderTheConfigFolderAndWrittenWhole) {
  testsupport::Machine machine;
  const std::filesystem::path dir = machine.useTempDir();
  Environment environment;
  environment.set("HOME", (dir / "home").string());
  environment.set("XDG_CONFIG_HOME", std::nullopt);
  EXPECT_EQ(host::settingsPath(), dir / "home" / ".config" / "taluko" / "window.conf");
  environment.set("XDG_CONFIG_HOME", "relative/config");  // not absolute: ignored
  EXPECT_EQ(host::settingsPath(), dir / "home" / ".config" / "taluko" / "window.conf");
  environment.set("XDG_CONFIG_HOME", (dir / "config").string());
  const std::filesystem::path path = host::settingsPath();
  EXPECT_EQ(path, dir / "config" / "taluko" / "window.conf");

  std::string warning, error;
  // A file that does not exist is the normal case of a first start: defaults, and no warning.
  EXPECT_EQ(host::loadSettings(path, warning), WindowSettings{});  // none yet
  EXPECT_EQ(warning, "");
  const WindowSettings kept = sized(1279, 959, ScalingChoice::sharp, false);
  // The test has not made the taluko folder itself, so saving has to succeed without it being
  // prepared.
  ASSERT_TRUE(host::saveSettings(path, kept, error)) << error;
  EXPECT_EQ(host::loadSettings(path, warning), kept);
  EXPECT_EQ(warning, "");

  // The stream is a temporary and closes at the end of this statement, so the text is in the file
  // before it is loaded.
  std::ofstream(path) << "scaling=sharp\nfullscreen=maybe\n";
  WindowSettings sharp;
  sharp.scaling = ScalingChoice::sharp;
  EXPECT_EQ(host::loadSettings(path, warning), sharp);
  // The file's path is put before the same text that parseSettings gives, and the good first line
  // still holds.
  EXPECT_EQ(warning, "in " + path.string() + ", line 2 ignored: fullscreen wants yes or no, not 'maybe'");

  // What is no small regular file is not read: not waited on, not read
  // whole (a sparse file of 3 GB), not written over.
  std::filesystem::remove(path);
  {
    std::ofstream large(path);
    // 3 x 2^30 is 3221225472, and the newline written there makes the size 3221225473, as in the
    // warning below. The LL is needed because the product does not fit a 32-bit int. Seeking past
    // the end leaves a hole, so the file takes hardly any room on most file systems.
    large.seekp(3LL << 30);
    large << "\n";
  }
  // Emptied before each load, so that the text compared comes from that load alone.
  warning.clear();
  EXPECT_EQ(host::loadSettings(path, warning), WindowSettings{});
  EXPECT_EQ(warning, "cannot read " + path.string() + ": too large (3221225473 bytes, at most 65536 are read); using "
                     "the defaults");
  std::filesystem::remove(path);
  // Opening a FIFO to read normally blocks until something opens it to write. Nothing does here,
  // so a load that simply opened it would hang the test.
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  warning.clear();
  EXPECT_EQ(host::loadSettings(path, warning), WindowSettings{});
  // rfind from position 0 asks whether the text starts so. The reason after the path is left open
  // and printed on failure.
  EXPECT_EQ(warning.rfind("cannot read " + path.string() + ": ", 0), 0u) << warning;
  std::filesystem::remove(path);
  // A folder now stands at the file's own path: loading falls back to the defaults, and saving
  // must report failure.
  std::filesystem::create_directories(path);
  warning.clear();
  EXPECT_EQ(host::loadSettings(path, warning), WindowSettings{});
  EXPECT_EQ(warning.rfind("cannot read " + path.string() + ": ", 0), 0u) << warning;
  EXPECT_FALSE(host::saveSettings(path, kept, error));
  EXPECT_EQ(error.rfind("cannot write " + path.string() + ": ", 0), 0u) << error;
}

TEST(SnapshotFolder, GivenElseADataFolderElseThePictures) {
  testsupport::Machine machine;
  const std::filesystem::path dir = machine.useTempDir();
  Environment environment;
  environment.set("HOME", (dir / "home").string());
  environment.set("XDG_CONFIG_HOME", (dir / "config").string());
  environment.set("XDG_PICTURES_DIR", std::nullopt);
  const std::filesystem::path start = dir / "start";
  const std::optional<std::filesystem::path> none;

  // A given folder wins even though the last argument is true; that argument decides between the
  // other two.
  EXPECT_EQ(host::snapshotFolderFor(dir / "given", start, true), dir / "given");
  EXPECT_EQ(host::snapshotFolderFor(none, start, true), start / "screenshots");
  // With no XDG_PICTURES_DIR and no user-dirs.dirs yet, the pictures folder is Pictures under
  // HOME.
  EXPECT_EQ(host::snapshotFolderFor(none, start, false), dir / "home" / "Pictures" / "Taluko");

  // user-dirs.dirs names the pictures folder, from HOME or whole.
  struct Case {
    std::string line;
    std::filesystem::path pictures;
  };
  // A value counts when it is quoted and is either absolute or starts with $HOME. The relative and
  // the unquoted one are passed over, and the folder is Pictures under HOME as if nothing were
  // set.
  const Case cases[] = {
      {"XDG_PICTURES_DIR=\"$HOME/Bilder\"", dir / "home" / "Bilder"},
      {"# a comment\nXDG_MUSIC_DIR=\"$HOME/Music\"\nXDG_PICTURES_DIR=\"/srv/pictures\"", "/srv/pictures"},
      {"XDG_PICTURES_DIR=\"relative\"", dir / "home" / "Pictures"},
      {"XDG_PICTURES_DIR=$HOME/unquoted", dir / "home" / "Pictures"},
  };
  // An output stream creates a file but not the folder it lies in.
  std::filesystem::create_directories(dir / "config");
  for (const Case& c : cases) {
    // Opening truncates, so each case replaces the file of the one before.
    std::ofstream(dir / "config" / "user-dirs.dirs") << c.line << "\n";
    EXPECT_EQ(host::picturesFolder(), c.pictures) << c.line;
  }
  // A FIFO or an endless device is never waited on or read for ever.
  std::filesystem::remove(dir / "config" / "user-dirs.dirs");
  ASSERT_EQ(mkfifo((dir / "config" / "user-dirs.dirs").c_str(), 0600), 0);
  EXPECT_EQ(host::picturesFolder(), dir / "home" / "Pictures");
  std::filesystem::remove(dir / "config" / "user-dirs.dirs");
  // /dev/zero never ends and holds no newline, so reading it to the end, or even for one line,
  // would not return.
  std::filesystem::create_symlink("/dev/zero", dir / "config" / "user-dirs.dirs");
  EXPECT_EQ(host::picturesFolder(), dir / "home" / "Pictures");
  // The variable is set while the link to /dev/zero is still in place, and it decides the folder.
  environment.set("XDG_PICTURES_DIR", (dir / "mine").string());
  EXPECT_EQ(host::snapshotFolderFor(none, start, false), dir / "mine" / "Taluko");
  // Without a home there is no pictures folder: the start folder's screenshots/.
  environment.set("XDG_PICTURES_DIR", std::nullopt);
  environment.set("HOME", std::nullopt);
  // Removed along with HOME, so that no user-dirs.dirs can be found through it either.
  environment.set("XDG_CONFIG_HOME", std::nullopt);
  EXPECT_EQ(host::snapshotFolderFor(none, start, false), start / "screenshots");
}

}  // namespace
