// The window's remembered settings: the file's text both ways, a damaged
// file, and where it is kept.
#include "host/window/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "support/machine.h"

namespace {

using host::Scaling;
using host::WindowSettings;

WindowSettings sized(int width, int height, Scaling scaling, bool fullscreen) {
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
  const Case cases[] = {
      {"", WindowSettings{}},
      {"# nothing\n\n", WindowSettings{}},
      {"width=1279\nheight=959\nscaling=sharp\nfullscreen=yes\n", sized(1279, 959, Scaling::sharp, true)},
      {" width = 800 \r\n\theight=600\r\nfullscreen=no", sized(800, 600, Scaling::integer, false)},
      {"scaling=sharp\n", [] {
         WindowSettings s;
         s.scaling = Scaling::sharp;
         return s;
       }()},
  };
  for (const Case& c : cases) {
    std::string warning;
    EXPECT_EQ(host::parseSettings(c.text, warning), c.expected) << c.text;
    EXPECT_EQ(warning, "") << c.text;
    // And back: what is written reads as it was.
    EXPECT_EQ(host::parseSettings(host::formatSettings(c.expected), warning), c.expected) << c.text;
    EXPECT_EQ(warning, "") << c.text;
  }
}

TEST(Settings, ADamagedFileGivesTheDefaultsAndSaysWhere) {
  struct Case {
    std::string text, warning;
  };
  const Case cases[] = {
      {"scaling=sharp\ncolour=red\n", "line 2: unknown setting 'colour'"},
      {"scaling=sharp\nwidth\n", "line 2: not name=value"},
      {"scaling=blurry\n", "line 1: scaling wants integer or sharp, not 'blurry'"},
      {"fullscreen=1\n", "line 1: fullscreen wants yes or no, not '1'"},
      {"width=0\nheight=480\n", "line 1: width wants a whole number from 1 to 16384, not '0'"},
      {"width=640px\nheight=480\n", "line 1: width wants a whole number from 1 to 16384, not '640px'"},
      {"width=99999999999\nheight=480\n", "line 1: width wants a whole number from 1 to 16384, not '99999999999'"},
      {"scaling=sharp\nscaling=integer\n", "line 2: scaling given twice"},
      {"scaling=sharp\nwidth=640\n", "width without height"},
      {std::string("\x89PNG\r\n\x1A\n\0\0", 10), "line 1: not name=value"},
  };
  for (const Case& c : cases) {
    std::string warning;
    EXPECT_EQ(host::parseSettings(c.text, warning), WindowSettings{}) << c.text;
    EXPECT_EQ(warning, c.warning) << c.text;
  }
}

TEST(Settings, KeptUnderTheConfigFolderAndWrittenWhole) {
  testsupport::Machine machine;
  const std::filesystem::path dir = machine.useTempDir();
  const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
  const char* oldHome = std::getenv("HOME");
  const std::string savedConfig = oldConfig ? oldConfig : "", savedHome = oldHome ? oldHome : "";

  setenv("HOME", (dir / "home").c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(host::settingsPath(), dir / "home" / ".config" / "taluko" / "window.conf");
  setenv("XDG_CONFIG_HOME", "relative/config", 1);  // not absolute: ignored
  EXPECT_EQ(host::settingsPath(), dir / "home" / ".config" / "taluko" / "window.conf");
  setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  const std::filesystem::path path = host::settingsPath();
  EXPECT_EQ(path, dir / "config" / "taluko" / "window.conf");

  std::string warning, error;
  EXPECT_EQ(host::loadSettings(path, warning), WindowSettings{});  // none yet
  EXPECT_EQ(warning, "");
  const WindowSettings kept = sized(1279, 959, Scaling::sharp, false);
  ASSERT_TRUE(host::saveSettings(path, kept, error)) << error;
  EXPECT_EQ(host::loadSettings(path, warning), kept);
  EXPECT_EQ(warning, "");

  std::ofstream(path) << "scaling=sharp\nfullscreen=maybe\n";
  EXPECT_EQ(host::loadSettings(path, warning), WindowSettings{});
  EXPECT_EQ(warning, "ignoring the damaged " + path.string() +
                         " (line 2: fullscreen wants yes or no, not 'maybe'); using the defaults");

  // A folder where the file would go: read as unreadable, not written.
  std::filesystem::remove(path);
  std::filesystem::create_directories(path);
  warning.clear();
  EXPECT_EQ(host::loadSettings(path, warning), WindowSettings{});
  EXPECT_EQ(warning, "cannot read " + path.string() + "; using the defaults");
  EXPECT_FALSE(host::saveSettings(path, kept, error));
  EXPECT_EQ(error.rfind("cannot write " + path.string() + ": ", 0), 0u) << error;

  if (oldConfig) setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1); else unsetenv("XDG_CONFIG_HOME");
  if (oldHome) setenv("HOME", savedHome.c_str(), 1); else unsetenv("HOME");
}

}  // namespace
