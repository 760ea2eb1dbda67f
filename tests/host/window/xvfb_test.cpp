// build/taluko end to end on a virtual X display (Xvfb): keys typed with
// xdotool, the window captured with xwd and compared, pixel for pixel after
// undoing the integer scale, with the headless runner's snapshot of the same
// keys; a clip of the turntable against the headless runner's recording; the
// ways out: window close, Ctrl+C, a run-time error, no display.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <functional>
#include <vector>

#include <SDL.h>
#include <SDL_syswm.h>

#include "fileio/png_codec.h"
#include "host/kit/viewport.h"
#include "host/window/error_box.h"
#include "host/window/notice.h"
#include "host/window/window.h"
#include "platform/disk.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "palette/palette.h"
#include "presentation/presentation.h"
#include "programs/own_surface.h"
#include "support/demo.h"
#include "support/gif_frames.h"
#include "support/machine.h"
#include "support/runner.h"
#include "x11_close.h"

namespace {

using namespace std::chrono_literals;

using testsupport::kDemoData;
// Two keys end the intro's key waits; then the prompt gets 40000, which
// overflows: "Overflow", "Redo from start" and the prompt again.
const std::string kTyped = "xx40000";

using testsupport::slurp;

// A child process with extra environment, in a folder, output into files.
struct Child {
  pid_t pid = -1;
  std::optional<int> status;

  // The exit status, waiting up to `limit`; nullopt if still running.
  std::optional<int> wait(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!status) {
      int raw = 0;
      const pid_t done = waitpid(pid, &raw, WNOHANG);
      if (done == pid) {
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      } else if (std::chrono::steady_clock::now() >= end) {
        return std::nullopt;
      } else {
        std::this_thread::sleep_for(20ms);
      }
    }
    return status;
  }

  void stop() {
    if (pid > 0 && !status) {
      kill(pid, SIGKILL);
      wait(5s);
    }
  }

  // Asks first, so that a server takes its lock file and sockets with it: a
  // killed one leaves them for the next server to race over.
  void stopGently() {
    if (pid > 0 && !status) {
      kill(pid, SIGTERM);
      if (!wait(5s)) stop();
    }
  }
};

Child spawn(const std::vector<std::string>& args, const std::filesystem::path& dir,
            const std::vector<std::pair<std::string, std::string>>& env, const std::filesystem::path& out,
            const std::filesystem::path& err, int keepFd = -1) {
  Child child;
  child.pid = fork();
  if (child.pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    for (const auto& [name, value] : env) {
      if (value.empty()) {
        unsetenv(name.c_str());
      } else {
        setenv(name.c_str(), value.c_str(), 1);
      }
    }
    const int in = open("/dev/null", O_RDONLY);
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(o, 1);
    dup2(e, 2);
    for (int fd = 3; fd < 256; ++fd) {
      if (fd != keepFd) close(fd);
    }
    std::vector<char*> raw;
    std::vector<std::string> copy = args;
    for (std::string& a : copy) raw.push_back(a.data());
    raw.push_back(nullptr);
    execvp(raw[0], raw.data());
    _exit(127);
  }
  return child;
}

// A picture as 8-bit RGB, 3 bytes a pixel.
struct RgbPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

uint32_t bigEndian32(const std::string& data, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(data[at])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(data[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(data[at + 2])) << 8 | static_cast<uint8_t>(data[at + 3]);
}

int maskShift(uint32_t mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

// An xwd dump of a TrueColor window (ZPixmap, 24 or 32 bits a pixel).
std::optional<RgbPicture> readXwd(const std::string& data, std::string& error) {
  if (data.size() < 100) {
    error = "the xwd file is short";
    return std::nullopt;
  }
  const uint32_t headerSize = bigEndian32(data, 0);
  const uint32_t format = bigEndian32(data, 8);
  const uint32_t width = bigEndian32(data, 16), height = bigEndian32(data, 20);
  const uint32_t byteOrder = bigEndian32(data, 28);
  const uint32_t bitsPerPixel = bigEndian32(data, 44);
  const uint32_t bytesPerLine = bigEndian32(data, 48);
  const uint32_t redMask = bigEndian32(data, 56), greenMask = bigEndian32(data, 60), blueMask = bigEndian32(data, 64);
  const uint32_t colours = bigEndian32(data, 76);
  if (format != 2 || (bitsPerPixel != 32 && bitsPerPixel != 24)) {
    error = "the xwd file is not a 24/32-bit ZPixmap";
    return std::nullopt;
  }
  const size_t pixelsAt = headerSize + static_cast<size_t>(colours) * 12;
  if (data.size() < pixelsAt + static_cast<size_t>(bytesPerLine) * height) {
    error = "the xwd file is truncated";
    return std::nullopt;
  }
  RgbPicture picture;
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  picture.rgb.resize(static_cast<size_t>(width) * height * 3);
  const size_t bytes = bitsPerPixel / 8;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const size_t at = pixelsAt + static_cast<size_t>(y) * bytesPerLine + x * bytes;
      uint32_t value = 0;
      for (size_t b = 0; b < bytes; ++b) {
        const uint32_t byte = static_cast<uint8_t>(data[at + b]);
        value |= byteOrder == 0 ? byte << (8 * b) : byte << (8 * (bytes - 1 - b));
      }
      uint8_t* out = &picture.rgb[(static_cast<size_t>(y) * width + x) * 3];
      out[0] = static_cast<uint8_t>((value & redMask) >> maskShift(redMask));
      out[1] = static_cast<uint8_t>((value & greenMask) >> maskShift(greenMask));
      out[2] = static_cast<uint8_t>((value & blueMask) >> maskShift(blueMask));
    }
  }
  return picture;
}

// The emulated display back from a window capture: each emulated pixel read
// at the centre of the output pixels that show it.
RgbPicture unscale(const RgbPicture& capture, int width, int height) {
  const host::Viewport v = host::letterbox(capture.width, capture.height);
  RgbPicture picture;
  picture.width = width;
  picture.height = height;
  picture.rgb.resize(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    const int cy = v.y + static_cast<int>((2LL * y + 1) * v.height / (2LL * height));
    for (int x = 0; x < width; ++x) {
      const int cx = v.x + static_cast<int>((2LL * x + 1) * v.width / (2LL * width));
      const uint8_t* in = &capture.rgb[(static_cast<size_t>(cy) * capture.width + cx) * 3];
      std::copy(in, in + 3, &picture.rgb[(static_cast<size_t>(y) * width + x) * 3]);
    }
  }
  return picture;
}

// How many pixels differ, and where the first one is.
std::string difference(const RgbPicture& a, const RgbPicture& b) {
  if (a.width != b.width || a.height != b.height) return "sizes differ";
  size_t count = 0;
  std::string first;
  for (size_t i = 0; i < a.rgb.size(); i += 3) {
    if (std::equal(&a.rgb[i], &a.rgb[i] + 3, &b.rgb[i])) continue;
    if (count++ == 0) {
      const size_t pixel = i / 3;
      first = " (first at " + std::to_string(pixel % static_cast<size_t>(a.width)) + ", " +
              std::to_string(pixel / static_cast<size_t>(a.width)) + ")";
    }
  }
  return count == 0 ? "" : std::to_string(count) + " pixels differ" + first;
}

// The X window of the window the host opened (0: none).
unsigned long openX11Window() {
  for (uint32_t id = 1; id < 1000; ++id) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_Window* w = SDL_GetWindowFromID(id); w != nullptr && SDL_GetWindowWMInfo(w, &info)) {
      return info.info.x11.window;
    }
  }
  return 0;
}

// Where `capture` differs from the notice the window draws for `text` over
// the picture at `viewport` ("" when it is there, pixel for pixel).
std::string noticeMissing(const RgbPicture& capture, const host::Viewport& viewport, const std::string& text,
                          bool error) {
  const host::PictureSpot spot{viewport.x, viewport.y, viewport.width, viewport.height, 1, false};
  const int scale = host::noticeScale(spot.height);
  const host::NoticeImage image =
      host::drawNotice(host::noticeLines(text, host::noticeColumns(spot.width, scale)), scale, error);
  const host::NoticeSpot at = host::noticeSpot(spot, image.width, image.height, scale);
  if (at.x < 0 || at.y < 0 || at.x + image.width > capture.width || at.y + image.height > capture.height) {
    return "the notice lies outside the capture";
  }
  size_t count = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const uint32_t p = image.argb[static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)];
      const uint8_t* c = &capture.rgb[(static_cast<size_t>(at.y + y) * static_cast<size_t>(capture.width) +
                                       static_cast<size_t>(at.x + x)) * 3];
      count += c[0] != ((p >> 16) & 0xFF) || c[1] != ((p >> 8) & 0xFF) || c[2] != (p & 0xFF);
    }
  }
  return count == 0 ? "" : std::to_string(count) + " of the notice's pixels differ";
}

class OnXvfb : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string install = (testsupport::sourceDir() / "scripts" / "install-deps").string();
    if (std::system((install + " >/dev/null 2>&1").c_str()) != 0) {
      std::fprintf(stderr, "note: %s failed; using what is installed\n", install.c_str());
    }
    startXvfb();
  }

  static void TearDownTestSuite() { xvfb.stopGently(); }

  // Xvfb on the first free display, which it reports through -displayfd.
  static void startXvfb() {
    int fds[2];
    if (pipe(fds) != 0) {
      skipReason = "no pipe for Xvfb";
      return;
    }
    const std::filesystem::path log = std::filesystem::temp_directory_path() / "taluko-xvfb.log";
    xvfb = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1600x1200x24", "-nolisten", "tcp",
                  "-noreset"},
                 "/", {}, "/dev/null", log, fds[1]);
    close(fds[1]);
    pollfd p{fds[0], POLLIN, 0};
    std::string number;
    if (poll(&p, 1, 10000) > 0) {
      char buffer[32] = {};
      const ssize_t n = read(fds[0], buffer, sizeof buffer - 1);
      if (n > 0) number.assign(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
    if (number.empty()) {
      xvfb.stop();
      skipReason = "Xvfb cannot start: " + slurp(log);
      return;
    }
    display = ":" + number;
  }

  void SetUp() override {
    if (!skipReason.empty()) GTEST_SKIP() << skipReason;
    dir = machine.useTempDir();
    // The host's own pointer away from the window: no arrow over the picture.
    xdotool("mousemove 0 0");
  }

  void TearDown() override { taluko.stop(); }

  std::string xdotool(const std::string& args) {
    const std::string command = "DISPLAY=" + display + " timeout 20 xdotool " + args + " 2>/dev/null";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[256];
      while (fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
      pclose(pipe);
    }
    return out;
  }

  // What xprop says of the window's `property`.
  std::string xprop(unsigned long window, const std::string& property) {
    const std::string command =
        "DISPLAY=" + display + " timeout 20 xprop -id " + std::to_string(window) + " " + property + " 2>/dev/null";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[256];
      while (fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
      pclose(pipe);
    }
    return out;
  }

  // Starts build/taluko in the test folder, with the software renderer and
  // its settings kept in config/ of the test folder (or as `environment`
  // says), errors on standard error only; returns its window.
  unsigned long startTaluko(std::vector<std::string> args = {},
                            std::vector<std::pair<std::string, std::string>> environment = {}) {
    environment.insert(environment.begin(), {{"DISPLAY", display},
                                             {"XDG_CONFIG_HOME", (dir / "config").string()},
                                             {host::kNoErrorBoxVariable, "1"}});
    args.insert(args.begin(), {std::filesystem::absolute(testsupport::buildDir() / "taluko").string(), "--renderer",
                               "software"});
    for (int launch = 0; launch < 3; ++launch) {
      taluko = spawn(args, dir, environment, dir / "taluko.out", dir / "taluko.err");
      // A loaded machine may take a moment to map the window.
      for (int attempt = 0; attempt < 5; ++attempt) {
        // The title may already carry a notice: "Taluko (...)".
        const std::string id = xdotool("search --sync --onlyvisible --name '^Taluko( |$)'");
        if (const unsigned long window = std::strtoul(id.c_str(), nullptr, 10); window != 0) return window;
        std::this_thread::sleep_for(500ms);
      }
      // A server that would not take the connection (seen on a loaded
      // machine, with other X servers starting beside it) is no fault of
      // the program: it gets a fresh server, twice at the most.
      const bool noDisplay = taluko.wait(0ms).has_value() &&
                             slurp(dir / "taluko.err").find("no display") != std::string::npos;
      if (!noDisplay) break;
      std::fprintf(stderr, "note: taluko found no display on %s; starting a fresh X server\n", display.c_str());
      xvfb.stopGently();
      startXvfb();
      if (!skipReason.empty()) break;
    }
    return 0;
  }

  std::optional<RgbPicture> capture(unsigned long window, std::string& error) {
    const std::filesystem::path file = dir / "capture.xwd";
    const std::string command = "DISPLAY=" + display + " xwd -silent -id " + std::to_string(window) + " > " +
                                file.string() + " 2>/dev/null";
    if (std::system(command.c_str()) != 0) {
      error = "xwd failed";
      return std::nullopt;
    }
    return readXwd(slurp(file), error);
  }

  // The window once it holds still: two captures alike, within 20 s (else
  // the last capture taken).
  std::optional<RgbPicture> settled(unsigned long window, std::string& error) {
    std::optional<RgbPicture> before;
    for (const auto end = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < end;) {
      std::this_thread::sleep_for(400ms);
      auto picture = capture(window, error);
      if (picture && before && picture->rgb == before->rgb) break;
      before = picture;
    }
    return before;
  }

  // The window's size as the X server has it, "WIDTHxHEIGHT".
  std::string windowSize(unsigned long window) {
    const std::string geometry = xdotool("getwindowgeometry " + std::to_string(window));
    const size_t at = geometry.find("Geometry: ");
    if (at == std::string::npos) return geometry;
    return geometry.substr(at + 10, geometry.find('\n', at) - at - 10);
  }

  std::string title(unsigned long window) {
    std::string name = xdotool("getwindowname " + std::to_string(window));
    if (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
  }

  // The emulated display a capture shows once it equals `expected`, within
  // `limit`; what differed last otherwise.
  std::string awaitPicture(unsigned long window, const RgbPicture& expected, std::chrono::seconds limit) {
    std::string last = "no capture", error;
    for (const auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
      const auto picture = capture(window, error);
      last = picture ? difference(unscale(*picture, expected.width, expected.height), expected) : error;
      if (last.empty()) break;
      std::this_thread::sleep_for(250ms);
    }
    return last;
  }

  // Closes the window and waits for the status.
  std::optional<int> closeTaluko(unsigned long window) {
    if (!askWindowToClose(display, window)) return std::nullopt;
    return taluko.wait(10s);
  }

  std::string out() { return slurp(dir / "taluko.out"); }
  std::string err() { return slurp(dir / "taluko.err"); }

  static inline Child xvfb;
  static inline std::string display;
  static inline std::string skipReason;
  testsupport::Machine machine;
  std::filesystem::path dir;
  Child taluko;
};

TEST_F(OnXvfb, TheWindowShowsWhatTheHeadlessRunnerShows) {
  testsupport::copyData(dir, kDemoData);
  const std::filesystem::path headlessDir = dir / "headless";
  std::filesystem::create_directories(headlessDir);
  testsupport::copyData(headlessDir, kDemoData);
  const auto reference = testsupport::runHeadless(
      headlessDir, {"--mouse", "2", "--keys", kTyped + "\\r{shot reference.png}{text reference.txt}"});
  ASSERT_EQ(reference.status, 3) << reference.errors;  // ends waiting at the new prompt
  ASSERT_NE(slurp(headlessDir / "reference.txt").find("Redo from start"), std::string::npos);
  RgbPicture expected;
  std::string error;
  ASSERT_TRUE(fileio::readRgbPng((headlessDir / "reference.png").string(), expected.width, expected.height,
                                   expected.rgb, error))
      << error;

  const unsigned long window = startTaluko();
  ASSERT_NE(window, 0u) << err();
  xdotool("type --window " + std::to_string(window) + " " + kTyped);
  xdotool("key --window " + std::to_string(window) + " Return");

  // The intro runs in real time: capture until the new prompt shows.
  std::string last = "no capture";
  const auto end = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < end) {
    const auto picture = capture(window, error);
    if (picture) {
      EXPECT_GE(picture->width, host::kDisplayWidth);
      last = difference(unscale(*picture, expected.width, expected.height), expected);
      if (last.empty()) break;
    } else {
      last = error;
    }
    std::this_thread::sleep_for(250ms);
  }
  EXPECT_EQ(last, "");

  // F12 saves the headless runner's very snapshot, and never reaches the
  // program: the prompt stays as it was.
  xdotool("key --window " + std::to_string(window) + " F12");
  const std::filesystem::path saved = dir / "screenshots" / "taluko-0001.png";
  for (int i = 0; i < 100 && !std::filesystem::exists(saved); ++i) std::this_thread::sleep_for(50ms);
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(slurp(saved), slurp(headlessDir / "reference.png"));
  // The title confirms it for two seconds.
  EXPECT_EQ(xdotool("getwindowname " + std::to_string(window)), "Taluko (saved screenshots/taluko-0001.png)\n");
  std::this_thread::sleep_for(2500ms);
  EXPECT_EQ(xdotool("getwindowname " + std::to_string(window)), "Taluko\n");
  const auto after = capture(window, error);
  ASSERT_TRUE(after) << error;
  EXPECT_EQ(difference(unscale(*after, expected.width, expected.height), expected), "");

  // Closing the window ends the program at once, status 0; in the graphics
  // mode the terminal gets nothing.
  ASSERT_TRUE(askWindowToClose(display, window));
  EXPECT_EQ(taluko.wait(10s), std::optional<int>(0)) << err();
  EXPECT_EQ(out(), "");
}

TEST_F(OnXvfb, TheWholeRunShowsTheViewAndEndsWithTheBannerOnTheTerminal) {
  testsupport::copyData(dir, kDemoData);
  const std::filesystem::path headlessDir = dir / "headless";
  std::filesystem::create_directories(headlessDir);
  testsupport::copyData(headlessDir, kDemoData);
  const auto reference =
      testsupport::runHeadless(headlessDir, {"--mouse", "2", "--keys", "xx45\\r{shot view.png}x0\\r"});
  ASSERT_EQ(reference.status, 0) << reference.errors;
  RgbPicture expected;
  std::string error;
  ASSERT_TRUE(fileio::readRgbPng((headlessDir / "view.png").string(), expected.width, expected.height,
                                   expected.rgb, error))
      << error;

  const unsigned long window = startTaluko();
  ASSERT_NE(window, 0u) << err();
  const std::string target = " --window " + std::to_string(window) + " ";
  xdotool("type" + target + "xx45");
  xdotool("key" + target + "Return");
  std::string last = "no capture";
  const auto end = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < end) {
    const auto picture = capture(window, error);
    last = picture ? difference(unscale(*picture, expected.width, expected.height), expected) : error;
    if (last.empty()) break;
    std::this_thread::sleep_for(250ms);
  }
  EXPECT_EQ(last, "");

  xdotool("type" + target + "x0");
  xdotool("key" + target + "Return");
  // The banner stays in the window past the closing fade, until a click.
  EXPECT_EQ(taluko.wait(6s), std::nullopt) << "ended without a key or click";
  EXPECT_EQ(out(), "");
  xdotool("mousemove --window " + std::to_string(window) + " 100 100 click 1");
  EXPECT_EQ(taluko.wait(10s), std::optional<int>(0)) << err();
  EXPECT_NE(out().find("K    A    L    D    R    O    N    E    V    I    M    E    S    H"), std::string::npos) << out();
}

TEST_F(OnXvfb, InterruptEndsWithStatus130) {
  testsupport::copyData(dir, kDemoData);
  const unsigned long window = startTaluko();
  ASSERT_NE(window, 0u) << err();
  kill(taluko.pid, SIGINT);
  EXPECT_EQ(taluko.wait(10s), std::optional<int>(130)) << err();
}

TEST_F(OnXvfb, RunTimeErrorWaitsForAKeyThenEndsWithStatus1) {
  // No data files: the intro's palette file is missing.
  const unsigned long window = startTaluko({"--data", dir.string()});
  ASSERT_NE(window, 0u) << err();
  EXPECT_EQ(taluko.wait(1s), std::nullopt) << "ended before a key";
  // The title says it as standard error does, for a window started from a
  // menu, until the key.
  const std::string where = "File not found: QEL.PAL (in " + std::filesystem::canonical(dir).string() + ")";
  EXPECT_EQ(title(window), "Taluko (" + where + ")");
  xdotool("key --window " + std::to_string(window) + " space");
  EXPECT_EQ(taluko.wait(10s), std::optional<int>(1)) << err();
  EXPECT_EQ(err(), "taluko: File not found: QEL.PAL (in " + std::filesystem::canonical(dir).string() + ")\n");
  EXPECT_NE(out().find("File not found"), std::string::npos) << out();
  EXPECT_NE(out().find("Press any key"), std::string::npos) << out();
}

TEST_F(OnXvfb, FromAFolderWithoutDataTheBundledDataIsRead) {
  const unsigned long window = startTaluko();
  ASSERT_NE(window, 0u) << err();
  EXPECT_EQ(taluko.wait(2s), std::nullopt) << err();  // at the panel's key wait
  EXPECT_EQ(err(), "");
  ASSERT_TRUE(askWindowToClose(display, window));
  EXPECT_EQ(taluko.wait(10s), std::optional<int>(0)) << err();
}

// SIGTERM as a session's end sends it, to a 1x window, 30 times: every run
// ends with 143 and its settings written, never in an X error. (Each wake of
// the event loop went once through X from another thread, and a window gone
// by then ended the run with status 1.)
TEST_F(OnXvfb, SigtermEndsWithStatus143AndTheSettingsKeptEveryTime) {
  testsupport::copyData(dir, kDemoData);
  const std::filesystem::path kept = dir / "config" / "taluko" / "window.conf";
  for (int run = 0; run < 30; ++run) {
    std::filesystem::remove(kept);
    ASSERT_NE(startTaluko({"--scale", "1"}), 0u) << err();
    // At once, while the intro fades in, or at the panel's key wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(run * 53 % 1200));
    kill(taluko.pid, SIGTERM);
    ASSERT_EQ(taluko.wait(10s), std::optional<int>(143)) << "run " << run << ": " << err();
    EXPECT_EQ(err(), "") << "run " << run;
    EXPECT_NE(slurp(kept).find("width=640\nheight=480\n"), std::string::npos) << "run " << run;
  }
}

// The race behind such an X error, made certain: a wake-up sent to the
// window after it was closed. The error is reported, and nothing ends.
TEST_F(OnXvfb, AnXRequestOnTheClosedWindowEndsNothing) {
  setenv("DISPLAY", display.c_str(), 1);
  host::WindowOptions options;
  options.softwareRenderer = true;
  options.scale = 1;
  std::string error;
  ASSERT_TRUE(host::openWindow(options, error)) << error;
  const unsigned long window = openX11Window();
  host::closeWindow();
  ASSERT_NE(window, 0u);
  testing::internal::CaptureStderr();
  wakeWindowAndWait(display, window);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.rfind("taluko: an X request failed and is ignored: BadWindow", 0), 0u) << said;
}

// At the closing banner the program has ended: Ctrl+C closes the window
// with the program's status, and the banner still reaches the terminal.
TEST_F(OnXvfb, InterruptAtTheBannerEndsWithStatus0AndTheBanner) {
  testsupport::copyData(dir, kDemoData);
  const unsigned long window = startTaluko();
  ASSERT_NE(window, 0u) << err();
  const std::string target = " --window " + std::to_string(window) + " ";
  xdotool("type" + target + "xx0");
  xdotool("key" + target + "Return");
  // The banner stays in the window past the closing fade, as in the whole run.
  EXPECT_EQ(taluko.wait(6s), std::nullopt) << "ended without a key or click";
  kill(taluko.pid, SIGINT);
  EXPECT_EQ(taluko.wait(10s), std::optional<int>(0)) << err();
  EXPECT_NE(out().find("K    A    L    D    R    O    N"), std::string::npos) << out();
}

// The menu's entry (dist/org.example.taluko.desktop) as a desktop starts it: in the
// home folder, with no file, with the user's own config and pictures
// folders, where a 3D.DAT lies. It shows the bundled demo all the same, and
// a snapshot goes to the pictures folder.
TEST_F(OnXvfb, TheMenusEntryShowsTheBundledDemoWhateverTheHomeFolderHolds) {
  const std::string entry = slurp(testsupport::sourceDir() / "dist" / "org.example.taluko.desktop");
  const size_t at = entry.find("\nExec=");
  ASSERT_NE(at, std::string::npos);
  std::vector<std::string> command;
  std::istringstream words(entry.substr(at + 6, entry.find('\n', at + 1) - at - 6));
  for (std::string word; words >> word;) {
    if (word != "%f") command.push_back(word);  // no file: the field is dropped
  }
  ASSERT_EQ(command.at(0), "taluko");
  command[0] = std::filesystem::absolute(testsupport::buildDir() / "taluko").string();
  const std::filesystem::path home = dir / "home";
  std::filesystem::create_directories(home);
  std::ofstream(home / "3D.DAT") << "1 2 3\n";
  // The command as it stands; SDL's software renderer on the window's own
  // surface, as every test here has it (the sanitizers count what an OpenGL
  // driver keeps as leaks).
  taluko = spawn(command, home,
                 {{"DISPLAY", display}, {"HOME", home.string()}, {"XDG_CONFIG_HOME", ""}, {"XDG_PICTURES_DIR", ""},
                  {"SDL_RENDER_DRIVER", "software"}, {"SDL_FRAMEBUFFER_ACCELERATION", "0"},
                  {host::kNoErrorBoxVariable, "1"}},
                 dir / "taluko.out", dir / "taluko.err");
  const std::string id = xdotool("search --sync --onlyvisible --name '^Taluko( |$)'");
  const unsigned long window = std::strtoul(id.c_str(), nullptr, 10);
  ASSERT_NE(window, 0u) << err();
  // The intro's title panel, as the headless runner draws it from the
  // bundled data, once its fade is over.
  const std::filesystem::path headlessDir = dir / "headless";
  std::filesystem::create_directories(headlessDir);
  const auto reference = testsupport::runHeadless(headlessDir, {"--mouse", "2", "--keys", "{shot panel.png}"});
  ASSERT_EQ(reference.status, 3) << reference.errors;
  RgbPicture expected;
  std::string error;
  ASSERT_TRUE(fileio::readRgbPng((headlessDir / "panel.png").string(), expected.width, expected.height, expected.rgb,
                                 error))
      << error;
  EXPECT_EQ(awaitPicture(window, expected, 30s), "");
  EXPECT_EQ(title(window), "Taluko");
  xdotool("key --window " + std::to_string(window) + " F12");
  const std::filesystem::path saved = home / "Pictures" / "Taluko" / "taluko-0001.png";
  for (int i = 0; i < 100 && !std::filesystem::exists(saved); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(std::filesystem::exists(saved));
  EXPECT_FALSE(std::filesystem::exists(home / "screenshots"));
  EXPECT_EQ(closeTaluko(window), std::optional<int>(0)) << err();
  EXPECT_TRUE(std::filesystem::exists(home / ".config" / "taluko" / "window.conf"));
}

// An error that ends taluko before its window opens is also shown in a
// message box, which waits for its OK.
TEST_F(OnXvfb, AnErrorBeforeTheWindowIsShownInAMessageBoxToo) {
  taluko = spawn({std::filesystem::absolute(testsupport::buildDir() / "taluko").string(), "--data",
                  (dir / "nowhere").string()},
                 dir, {{"DISPLAY", display}, {"XDG_CONFIG_HOME", (dir / "config").string()}}, dir / "taluko.out",
                 dir / "taluko.err");
  // SDL's box names itself in a type of its own, which xdotool does not
  // match: it is found among the root's children.
  unsigned long box = 0;
  for (int attempt = 0; attempt < 100 && box == 0; ++attempt) {
    std::this_thread::sleep_for(100ms);
    const std::string command = "DISPLAY=" + display + " timeout 20 xwininfo -root -children 2>/dev/null";
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[256];
      while (fgets(buffer, sizeof buffer, pipe) != nullptr) {
        if (std::strstr(buffer, " \"Taluko\": ") != nullptr) box = std::strtoul(buffer, nullptr, 16);
      }
      pclose(pipe);
    }
  }
  ASSERT_NE(box, 0u) << err();
  EXPECT_EQ(taluko.wait(1s), std::nullopt) << "ended before the OK";
  const std::string said = "taluko: cannot use the data folder " + (dir / "nowhere").string() + ": ";
  EXPECT_EQ(err().rfind(said, 0), 0u) << err();
  xdotool("key --window " + std::to_string(box) + " Return");
  EXPECT_EQ(taluko.wait(10s), std::optional<int>(1)) << err();
}

TEST_F(OnXvfb, TheWindowCarriesTheProgramsIcon) {
  const unsigned long window = startTaluko();
  ASSERT_NE(window, 0u) << err();
  EXPECT_NE(xprop(window, "_NET_WM_ICON").find("Icon (48 x 48)"), std::string::npos);
}

TEST(CommandLine, OptionsOfTaluko) {
  testsupport::Machine machine;
  const std::filesystem::path dir = machine.useTempDir();
  const std::string program = std::filesystem::absolute(testsupport::buildDir() / "taluko").string();
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out, err;  // what each begins with
  };
  const Case cases[] = {
      {{"--version"}, 0, "taluko 1.", ""},
      {{"--help"}, 0, "Usage: taluko [options] [SURFACE]\n", ""},
      {{"--bundled", "--data", "."}, 2, "", "taluko: --bundled and --data name two data folders"},
      {{"a.dat", "b.dat"}, 2, "", "taluko: one surface at a time, not 'b.dat' as well"},
      {{"--bogus"}, 2, "", "taluko: unknown option '--bogus' (try 'taluko --help')\n"},
      {{"--scale", "0"}, 2, "", "taluko: --scale wants a whole number from 1 to 8, not '0'"},
      {{"--scale"}, 2, "", "taluko: --scale needs a value"},
      {{"--scaling", "blurry"}, 2, "", "taluko: --scaling wants auto, integer or sharp, not 'blurry'"},
      {{"--renderer=gpu"}, 2, "", "taluko: --renderer wants software or auto, not 'gpu'"},
      {{"--data", "/nonexistent-folder"}, 1, "", "taluko: cannot use the data folder /nonexistent-folder: "},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), program);
    Child taluko = spawn(args, dir, {{"DISPLAY", ""}}, dir / "out", dir / "err");
    EXPECT_EQ(taluko.wait(20s), std::optional<int>(c.status)) << args[1];
    taluko.stop();
    const std::string out = slurp(dir / "out"), err = slurp(dir / "err");
    EXPECT_EQ(out.rfind(c.out, 0), 0u) << args[1] << ": " << out;
    EXPECT_EQ(err.rfind(c.err, 0), 0u) << args[1] << ": " << err;
    if (c.status == 2) {
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
    if (args[1] == "--version") {
      EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    }
  }
  // The settings are read after the options: --version and --help never
  // open a window.conf, here a sparse one of 3 GB.
  std::filesystem::create_directories(dir / "config" / "taluko");
  {
    std::ofstream large(dir / "config" / "taluko" / "window.conf");
    large.seekp(3LL << 30);
    large << "\n";
  }
  for (const char* option : {"--version", "--help"}) {
    Child taluko = spawn({program, option}, dir, {{"DISPLAY", ""}, {"XDG_CONFIG_HOME", (dir / "config").string()}},
                         dir / "out", dir / "err");
    EXPECT_EQ(taluko.wait(20s), std::optional<int>(0)) << option;
    taluko.stop();
    EXPECT_EQ(slurp(dir / "err"), "") << option;
  }
  std::filesystem::remove(dir / "config" / "taluko" / "window.conf");
}

TEST(NoDisplay, SaysSoInOneLineAndEndsWithStatus1) {
  testsupport::Machine machine;
  const std::filesystem::path dir = machine.useTempDir();
  const std::string program = std::filesystem::absolute(testsupport::buildDir() / "taluko").string();
  Child taluko = spawn({program}, dir, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}},
                       dir / "out", dir / "err");
  EXPECT_EQ(taluko.wait(20s), std::optional<int>(1));
  taluko.stop();
  const std::string message = slurp(dir / "err");
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
  EXPECT_NE(message.find("taluko-headless"), std::string::npos) << message;
  EXPECT_EQ(slurp(dir / "out"), "");
}

}  // namespace

TEST_F(OnXvfb, F9TurnsTheViewAndStopsItAgain) {
  testsupport::copyData(dir, kDemoData);
  const std::filesystem::path headlessDir = dir / "headless";
  std::filesystem::create_directories(headlessDir);
  testsupport::copyData(headlessDir, kDemoData);
  // The views of every angle the turntable can type, 10..360.
  std::string keys = "xx";
  for (int angle = 10; angle <= 360; angle += 10) keys += std::to_string(angle) + "\\r{shot " + std::to_string(angle) + ".png}x";
  const auto reference = testsupport::runHeadless(headlessDir, {"--mouse", "2", "--keys", keys + "0\\r"});
  ASSERT_EQ(reference.status, 0) << reference.errors;
  std::vector<RgbPicture> views;
  std::string error;
  for (int angle = 10; angle <= 360; angle += 10) {
    RgbPicture view;
    ASSERT_TRUE(fileio::readRgbPng((headlessDir / (std::to_string(angle) + ".png")).string(), view.width, view.height,
                                 view.rgb, error))
        << error;
    views.push_back(view);
  }
  // The angle whose view a capture shows, or 0.
  auto angleShown = [&](const RgbPicture& capture) {
    const RgbPicture shown = unscale(capture, host::kDisplayWidth, host::kDisplayHeight);
    for (size_t i = 0; i < views.size(); ++i) {
      if (difference(shown, views[i]).empty()) return static_cast<int>(i + 1) * 10;
    }
    return 0;
  };

  const unsigned long window = startTaluko();
  ASSERT_NE(window, 0u) << err();
  const std::string target = " --window " + std::to_string(window) + " ";
  xdotool("type" + target + "xx10");
  xdotool("key" + target + "Return");
  int shown = 0;
  for (const auto end = std::chrono::steady_clock::now() + 30s; shown != 10 && std::chrono::steady_clock::now() < end;) {
    std::this_thread::sleep_for(250ms);
    if (const auto picture = capture(window, error)) shown = angleShown(*picture);
  }
  ASSERT_EQ(shown, 10);

  // Turning, every capture is a view (the prompt never shows) and the views
  // change; the title says which way and how fast it turns.
  xdotool("key" + target + "F9");
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(title(window), "Taluko (turntable: \u25B6, 1 step a frame)");
  std::vector<int> angles;
  for (int i = 0; i < 8; ++i) {
    std::this_thread::sleep_for(150ms);
    const auto picture = capture(window, error);
    ASSERT_TRUE(picture) << error;
    angles.push_back(angleShown(*picture));
    EXPECT_NE(angles.back(), 0) << "capture " << i << " shows no view";
  }
  EXPECT_GT(std::set<int>(angles.begin(), angles.end()).size(), 2u);

  xdotool("key" + target + "Left Down Down");
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(title(window), "Taluko (turntable: \u25C0, 1 step every 3 frames)");

  // F9 again stops at the view shown: it stays.
  xdotool("key" + target + "F9");
  std::this_thread::sleep_for(300ms);
  const auto stopped = capture(window, error);
  ASSERT_TRUE(stopped) << error;
  const int stoppedAt = angleShown(*stopped);
  EXPECT_NE(stoppedAt, 0);
  EXPECT_EQ(title(window), "Taluko");
  std::this_thread::sleep_for(500ms);
  const auto later = capture(window, error);
  ASSERT_TRUE(later) << error;
  EXPECT_EQ(angleShown(*later), stoppedAt);

  // The next key returns to the prompt as usual, and 0 ends the program.
  xdotool("type" + target + "x0");
  xdotool("key" + target + "Return");
  xdotool("mousemove --window " + std::to_string(window) + " 100 100");
  std::this_thread::sleep_for(3s);
  xdotool("click --window " + std::to_string(window) + " 1");
  EXPECT_EQ(taluko.wait(10s), std::optional<int>(0)) << err();
  EXPECT_NE(out().find("K    A    L    D"), std::string::npos) << out();
}

TEST_F(OnXvfb, ShiftF12RecordsTheTurntableAsTheViewsTheHeadlessRunnerMakes) {
  testsupport::copyData(dir, kDemoData);
  const std::filesystem::path headlessDir = dir / "headless";
  std::filesystem::create_directories(headlessDir);
  testsupport::copyData(headlessDir, kDemoData);
  // Every view of the turn, as the headless runner records it.
  const auto reference = testsupport::runHeadless(
      headlessDir, {"--mouse", "2", "--keys", "xx10\\rx0\\rx", "--turntable", "72", "--record", "turn.gif"});
  ASSERT_EQ(reference.status, 0) << reference.errors;
  const testsupport::GifPictures turn = testsupport::decodeGifFile((headlessDir / "turn.gif").string());
  ASSERT_EQ(turn.error, "");
  ASSERT_GE(turn.frames.size(), 36u);
  std::set<std::vector<uint8_t>> views;
  for (const testsupport::GifFrame& frame : turn.frames) views.insert(frame.rgb);
  auto isView = [&](const std::vector<uint8_t>& rgb) { return views.count(rgb) != 0; };

  const unsigned long window = startTaluko();
  ASSERT_NE(window, 0u) << err();
  const std::string target = " --window " + std::to_string(window) + " ";
  xdotool("type" + target + "xx10");
  xdotool("key" + target + "Return");
  std::string error;
  bool atView = false;
  for (const auto end = std::chrono::steady_clock::now() + 30s; !atView && std::chrono::steady_clock::now() < end;) {
    std::this_thread::sleep_for(250ms);
    if (const auto picture = capture(window, error)) {
      atView = isView(unscale(*picture, host::kDisplayWidth, host::kDisplayHeight).rgb);
    }
  }
  ASSERT_TRUE(atView) << error;

  // Three seconds of the turn; the title counts them, then says where the
  // clip went.
  xdotool("key" + target + "F9");
  std::this_thread::sleep_for(300ms);
  xdotool("key" + target + "shift+F12");
  std::this_thread::sleep_for(1500ms);
  // About a second in (a loaded machine may take the key late).
  EXPECT_TRUE(std::regex_match(title(window), std::regex("Taluko \\(\u25CF [01] s\\)"))) << title(window);
  std::this_thread::sleep_for(1500ms);
  xdotool("key" + target + "shift+F12");
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(title(window), "Taluko (saved screenshots/taluko-0001.gif)");
  xdotool("key" + target + "F9");
  EXPECT_EQ(closeTaluko(window), std::optional<int>(0)) << err();
  EXPECT_NE(err().find("taluko: saved screenshots/taluko-0001.gif\n"), std::string::npos) << err();

  const testsupport::GifPictures clip = testsupport::decodeGifFile((dir / "screenshots" / "taluko-0001.gif").string());
  ASSERT_EQ(clip.error, "");
  EXPECT_EQ(clip.width, 640);
  EXPECT_EQ(clip.height, 480);
  ASSERT_GE(clip.frames.size(), 10u) << "a turn of 3 s";
  int delay = 0;
  for (size_t i = 0; i < clip.frames.size(); ++i) {
    delay += clip.frames[i].delay;
    if (i < 2 || i + 2 >= clip.frames.size()) continue;
    EXPECT_TRUE(isView(clip.frames[i].rgb)) << "frame " << i << " of " << clip.frames.size() << " is no view";
  }
  EXPECT_GE(delay, 280) << "the 3 s between the keys, in centiseconds";
  EXPECT_LE(delay, 400);
}

TEST_F(OnXvfb, TheSettingsAreKeptBetweenRunsAndADamagedLineIsIgnoredAlone) {
  testsupport::copyData(dir, kDemoData);
  const std::filesystem::path kept = dir / "config" / "taluko" / "window.conf";

  // The options of one run are the next run's settings.
  unsigned long window = startTaluko({"--scale", "1", "--scaling", "sharp"});
  ASSERT_NE(window, 0u) << err();
  EXPECT_EQ(windowSize(window), "640x480");
  EXPECT_EQ(closeTaluko(window), std::optional<int>(0)) << err();
  EXPECT_EQ(slurp(kept), "# taluko's window, as it was last closed\nwidth=640\nheight=480\nscaling=sharp\n"
                         "fullscreen=no\n");

  std::ofstream(kept) << "width=800\nheight=600\nscaling=sharp\n";
  window = startTaluko();
  ASSERT_NE(window, 0u) << err();
  EXPECT_EQ(windowSize(window), "800x600");
  EXPECT_EQ(closeTaluko(window), std::optional<int>(0)) << err();
  EXPECT_EQ(err(), "");

  // A damaged line: a warning that names it, and the other lines hold; the
  // file is written whole again at the end.
  std::ofstream(kept) << "width=800\nheight=600\nfullscreen=perhaps\nscaling=sharp\n";
  window = startTaluko();
  ASSERT_NE(window, 0u) << err();
  EXPECT_EQ(windowSize(window), "800x600");
  EXPECT_EQ(closeTaluko(window), std::optional<int>(0)) << err();
  EXPECT_EQ(err(), "taluko: in " + kept.string() + ", line 3 ignored: fullscreen wants yes or no, not 'perhaps'\n");
  EXPECT_EQ(slurp(kept), "# taluko's window, as it was last closed\nwidth=800\nheight=600\nscaling=sharp\n"
                         "fullscreen=no\n");
}

// Settings that cannot be written (even as root: a file where the folder
// would be, a folder of /proc) cost the next run its size and nothing more.
TEST_F(OnXvfb, SettingsThatCannotBeKeptAreAWarningAndTheStatusStays) {
  testsupport::copyData(dir, kDemoData);
  std::ofstream(dir / "not-a-folder") << "x\n";
  for (const std::filesystem::path& config : {dir / "not-a-folder", std::filesystem::path("/proc/self")}) {
    const unsigned long window = startTaluko({"--scale", "1"}, {{"XDG_CONFIG_HOME", config.string()}});
    ASSERT_NE(window, 0u) << err();
    EXPECT_EQ(closeTaluko(window), std::optional<int>(0)) << config;
    const std::string said = err();
    EXPECT_EQ(said.rfind("taluko: the window's settings are not kept: cannot write " +
                             (config / "taluko" / "window.conf").string() + ": ",
                         0),
              0u)
        << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  }
  // SIGTERM too ends with its own status.
  ASSERT_NE(startTaluko({"--scale", "1"}, {{"XDG_CONFIG_HOME", (dir / "not-a-folder").string()}}), 0u) << err();
  kill(taluko.pid, SIGTERM);
  EXPECT_EQ(taluko.wait(10s), std::optional<int>(143)) << err();
}

TEST_F(OnXvfb, AScaleTooLargeForTheScreenIsLoweredWithANote) {
  testsupport::copyData(dir, kDemoData);
  const unsigned long window = startTaluko({"--scale", "8"});
  ASSERT_NE(window, 0u) << err();
  EXPECT_EQ(windowSize(window), "1280x960");  // 2x is the most that fits 1600 x 1200
  EXPECT_EQ(closeTaluko(window), std::optional<int>(0)) << err();
  EXPECT_EQ(err(), "taluko: --scale 8 does not fit the screen's usable 1600 x 1200; using --scale 2\n");
}

TEST_F(OnXvfb, ASurfaceOfOnesOwnIsViewedInPlaceOf3dDat) {
  testsupport::copyData(dir, kDemoData);
  const std::filesystem::path bell = testsupport::sourceDir() / "data" / "surfaces" / "bell.dat";
  const std::filesystem::path headlessDir = dir / "headless";
  std::filesystem::create_directories(headlessDir);
  testsupport::copyData(headlessDir, kDemoData);
  std::filesystem::copy_file(bell, headlessDir / "3D.DAT", std::filesystem::copy_options::overwrite_existing);
  const auto reference =
      testsupport::runHeadless(headlessDir, {"--mouse", "2", "--keys", "xx45\\r{shot view.png}x0\\r"});
  ASSERT_EQ(reference.status, 0) << reference.errors;
  RgbPicture expected;
  std::string error;
  ASSERT_TRUE(fileio::readRgbPng((headlessDir / "view.png").string(), expected.width, expected.height,
                                 expected.rgb, error))
      << error;

  const std::string before = slurp(dir / "3D.DAT");
  const unsigned long window = startTaluko({"--surface", bell.string()});
  ASSERT_NE(window, 0u) << err();
  const std::string target = " --window " + std::to_string(window) + " ";
  xdotool("type" + target + "xx45");
  xdotool("key" + target + "Return");
  EXPECT_EQ(awaitPicture(window, expected, 30s), "");
  EXPECT_EQ(closeTaluko(window), std::optional<int>(0)) << err();
  EXPECT_EQ(slurp(dir / "3D.DAT"), before);  // the data folder's own is left alone
  EXPECT_EQ(err(), "");
}

TEST_F(OnXvfb, ASurfaceThatCannotBeViewedIsRefusedWithItsReason) {
  testsupport::copyData(dir, kDemoData);
  struct Case {
    std::string bytes, message;
  };
  const Case cases[] = {
      {"1 2 3\n", "holds fewer than 1440 numbers (20 rings of 72)"},
      {std::string("\x89PNG\r\n\x1A\n\0\0\0\x0D", 12), "holds fewer than 1440 numbers (20 rings of 72)"},
  };
  for (const Case& c : cases) {
    std::ofstream(dir / "mine.dat", std::ios::binary) << c.bytes;
    Child run = spawn({std::filesystem::absolute(testsupport::buildDir() / "taluko").string(), "--renderer", "software",
                       "--surface", "mine.dat"},
                      dir,
                      {{"DISPLAY", display}, {"XDG_CONFIG_HOME", (dir / "config").string()},
                       {host::kNoErrorBoxVariable, "1"}},
                      dir / "taluko.out", dir / "taluko.err");
    EXPECT_EQ(run.wait(20s), std::optional<int>(1)) << c.message;
    run.stop();
    EXPECT_EQ(err(), "taluko: the surface " + (std::filesystem::canonical(dir) / "mine.dat").string() + " " +
                         c.message + "\n");
  }
}

// A file dropped on the window, in this process: the drop is an SDL event
// pushed as the window system would, and the program waits for a key after
// it, as a view does.
TEST_F(OnXvfb, ADroppedSurfaceIsTakenForTheNextViewOrRefusedWithItsReason) {
  testsupport::copyData(dir, kDemoData);
  const std::filesystem::path bell = testsupport::sourceDir() / "data" / "surfaces" / "bell.dat";
  std::ofstream(dir / "short.dat") << "1, 2, 3\n";
  setenv("DISPLAY", display.c_str(), 1);
  std::string error;
  platform::Disk disk;
  ASSERT_TRUE(disk.open(dir.string(), error)) << error;
  platform::useDisk(std::move(disk));
  host::WindowOptions options;
  options.softwareRenderer = true;
  options.scale = 1;
  options.useSurface = [](const std::filesystem::path& file, std::string& why) {
    return programs::takeSurface(file.string(), why);
  };
  ASSERT_TRUE(host::openWindow(options, error)) << error;

  struct Case {
    std::filesystem::path dropped;
    std::string title;
    std::string surface;  // the 3D.DAT the next view reads
  };
  const Case cases[] = {
      {bell, "Taluko (surface bell.dat from the next view on)", slurp(bell)},
      {dir / "short.dat", "Taluko (short.dat not taken: it holds fewer than 1440 numbers (20 rings of 72))",
       slurp(bell)},
      {dir / "missing.dat", "Taluko (missing.dat not taken: it cannot be read: No such file or directory)", slurp(bell)},
      {dir, "Taluko (" + dir.filename().string() + " not taken: it cannot be read: a directory, not a file)",
       slurp(bell)},
  };
  std::vector<std::string> titles, surfaces;
  const int status = host::runInWindow([&] {
    for (const Case& c : cases) {
      SDL_Event drop{};
      drop.type = SDL_DROPFILE;
      drop.drop.file = SDL_strdup(c.dropped.c_str());
      SDL_PushEvent(&drop);
      SDL_Event key{};
      key.type = SDL_TEXTINPUT;
      std::strcpy(key.text.text, "a");
      SDL_PushEvent(&key);
      platform::waitKey();
      titles.push_back(SDL_GetWindowTitle(SDL_GetWindowFromID(1)) ? SDL_GetWindowTitle(SDL_GetWindowFromID(1)) : "");
      surfaces.push_back(*platform::machineDisk().entry("3D.DAT"));
    }
  });
  host::closeWindow();
  EXPECT_EQ(status, 0);
  ASSERT_EQ(titles.size(), std::size(cases));
  for (size_t i = 0; i < titles.size(); ++i) {
    EXPECT_EQ(titles[i], cases[i].title) << cases[i].dropped;
    EXPECT_EQ(surfaces[i], cases[i].surface) << cases[i].dropped;
  }
  EXPECT_EQ(slurp(dir / "3D.DAT"), slurp(testsupport::sourceDir() / "data" / "3D.DAT"));  // left alone
  platform::useDisk(platform::Disk());
}

// No window manager runs on the test's display: F11 can only move the
// window over the screen and size it to it, and put it back after.
TEST_F(OnXvfb, WithoutAWindowManagerF11CoversTheScreenAndASecondRestoresTheWindow) {
  testsupport::copyData(dir, kDemoData);
  const unsigned long window = startTaluko({"--scale", "1", "--scaling", "integer"});
  ASSERT_NE(window, 0u) << err();
  auto geometry = [&] {
    const std::string text = xdotool("getwindowgeometry " + std::to_string(window));
    const size_t at = text.find("Position: ");
    return at == std::string::npos ? text : text.substr(at + 10, text.find(' ', at + 10) - at - 10) + " " + windowSize(window);
  };
  // The panel once its fade is over.
  std::string error;
  const std::optional<RgbPicture> before = settled(window, error);
  ASSERT_TRUE(before) << error;
  const std::string windowed = geometry();

  xdotool("key --window " + std::to_string(window) + " F11");
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(geometry(), "0,0 1600x1200");
  const auto full = capture(window, error);
  ASSERT_TRUE(full) << error;
  EXPECT_EQ(difference(unscale(*full, host::kDisplayWidth, host::kDisplayHeight), *before), "");

  xdotool("key --window " + std::to_string(window) + " F11");
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(geometry(), windowed);
  const auto after = capture(window, error);
  ASSERT_TRUE(after) << error;
  EXPECT_EQ(difference(*after, *before), "");
  EXPECT_EQ(closeTaluko(window), std::optional<int>(0)) << err();
  EXPECT_NE(slurp(dir / "config" / "taluko" / "window.conf").find("fullscreen=no"), std::string::npos);
}

// F12 in full screen, where the title is hidden: the notice is drawn over
// the picture, the snapshot is the program's screen without it, and the
// picture is whole again when the notice's time is up.
TEST_F(OnXvfb, ANoticeInFullScreenIsDrawnOverThePictureAndNeverInTheProgramsScreen) {
  testsupport::copyData(dir, kDemoData);
  const unsigned long window = startTaluko({"--fullscreen", "--scaling", "integer"});
  ASSERT_NE(window, 0u) << err();
  // The panel once its fade is over.
  std::string error;
  const std::optional<RgbPicture> before = settled(window, error);
  ASSERT_TRUE(before) << error;
  ASSERT_EQ(windowSize(window), "1600x1200");
  const RgbPicture frame = unscale(*before, host::kDisplayWidth, host::kDisplayHeight);

  xdotool("key --window " + std::to_string(window) + " F12");
  const std::filesystem::path saved = dir / "screenshots" / "taluko-0001.png";
  for (int i = 0; i < 100 && !std::filesystem::exists(saved); ++i) std::this_thread::sleep_for(50ms);
  std::this_thread::sleep_for(200ms);
  const auto over = capture(window, error);
  ASSERT_TRUE(over) << error;
  EXPECT_EQ(title(window), "Taluko (saved screenshots/taluko-0001.png)");
  EXPECT_EQ(noticeMissing(*over, host::letterbox(1600, 1200), "saved screenshots/taluko-0001.png", false), "");
  EXPECT_NE(difference(unscale(*over, host::kDisplayWidth, host::kDisplayHeight), frame), "");
  // The snapshot is the display's frame as it was, without the notice.
  RgbPicture snapshot;
  ASSERT_TRUE(fileio::readRgbPng(saved.string(), snapshot.width, snapshot.height, snapshot.rgb, error)) << error;
  EXPECT_EQ(difference(snapshot, frame), "");

  std::this_thread::sleep_for(2500ms);
  EXPECT_EQ(title(window), "Taluko");
  const auto after = capture(window, error);
  ASSERT_TRUE(after) << error;
  EXPECT_EQ(difference(*after, *before), "");
  EXPECT_EQ(closeTaluko(window), std::optional<int>(0)) << err();
}

// A damaged file: the screen keeps the program's own message, the notice
// over it gives the reason in words until the key.
TEST_F(OnXvfb, ARunTimeErrorsNoticeGivesItsReasonOverTheProgramsMessage) {
  testsupport::copyData(dir, kDemoData);
  const std::string sprite = slurp(dir / "DORAVIN.SPR");
  std::ofstream(dir / "DORAVIN.SPR", std::ios::binary | std::ios::trunc) << sprite.substr(0, 12);
  const unsigned long window = startTaluko({"--scale", "1", "--scaling", "integer"});
  ASSERT_NE(window, 0u) << err();
  const std::string report = "Bad file mode: DORAVIN.SPR (in " + std::filesystem::canonical(dir).string() +
                             "): shorter than the " +
                             std::to_string(static_cast<uint8_t>(sprite[5]) | static_cast<uint8_t>(sprite[6]) << 8) +
                             " bytes its header announces";
  // The picture after the panel is the sprite's.
  xdotool("key --window " + std::to_string(window) + " space");
  std::string missing = "no capture", error;
  for (const auto end = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < end;) {
    std::this_thread::sleep_for(250ms);
    if (title(window) != "Taluko (" + report + ")") continue;
    const auto picture = capture(window, error);
    missing = picture ? noticeMissing(*picture, host::letterbox(picture->width, picture->height), report, true) : error;
    if (missing.empty()) break;
  }
  EXPECT_EQ(missing, "");
  EXPECT_EQ(taluko.wait(0ms), std::nullopt) << "ended before a key";
  xdotool("key --window " + std::to_string(window) + " space");
  EXPECT_EQ(taluko.wait(10s), std::optional<int>(1)) << err();
  // The screen's own text is the machine's message and "Press any key".
  EXPECT_NE(out().find("Bad file mode\nPress any key"), std::string::npos) << out();
  EXPECT_EQ(out().find("DORAVIN"), std::string::npos) << out();
}

// Sharp scaling just above a whole multiple: 1-px stripes across the left
// half of mode 12 (even rows white) and down the right half (even columns
// white), shown in windows of 1.25x, 1.6x (beside black bars) and 2.25x.
// Every white row covers as many output rows as every other, and every
// white column as many output columns, within 0.15 px: the light each sends
// into the output pixels it touches, added up.
TEST_F(OnXvfb, SharpScalingGivesEveryRowAndColumnTheSameHeightAndWidth) {
  setenv("DISPLAY", display.c_str(), 1);
  struct Case {
    int width, height;
  };
  for (const Case c : {Case{800, 600}, Case{1366, 768}, Case{1440, 1080}}) {
    host::WindowOptions options;
    options.softwareRenderer = true;
    options.width = c.width;
    options.height = c.height;
    options.scaling = host::ScalingChoice::sharp;
    std::string error;
    ASSERT_TRUE(host::openWindow(options, error)) << error;
    const unsigned long window = openX11Window();
    std::optional<RgbPicture> shown;
    std::thread photographer([&] {
      std::this_thread::sleep_for(1500ms);
      shown = capture(window, error);
      SDL_Event key{};
      key.type = SDL_TEXTINPUT;
      std::strcpy(key.text.text, "a");
      SDL_PushEvent(&key);
    });
    host::runInWindow([] {
      platform::setScreenMode(12);
      for (int16_t y = 0; y < 480; y += 2) platform::drawLine(0, y, 319, y, 15);
      for (int16_t x = 320; x < 640; x += 2) platform::drawLine(x, 0, x, 479, 15);
      platform::waitKey();
    });
    photographer.join();
    host::closeWindow();
    ASSERT_TRUE(shown) << error;
    ASSERT_EQ(shown->width, c.width);
    ASSERT_EQ(shown->height, c.height);
    const host::Viewport v = host::fitted(c.width, c.height);
    const double rowHeight = v.height / 480.0, columnWidth = v.width / 640.0;
    auto white = [&](int x, int y) { return shown->rgb[(static_cast<size_t>(y) * c.width + x) * 3] / 255.0; };
    // Each output pixel covers less than one stripe and one gap: its light
    // is the white stripe's it overlaps.
    auto masses = [](int outputs, double size, int from, const std::function<double(int)>& light) {
      std::map<int, double> mass;
      for (int o = 0; o < outputs; ++o) {
        const double a = o / size, b = (o + 1) / size - 1e-9;
        const int stripe = static_cast<int>(a) % 2 == 0 ? static_cast<int>(a) : static_cast<int>(b);
        if (stripe % 2 == 0 && stripe >= from) mass[stripe] += light(o);
      }
      return mass;
    };
    const auto rows = masses(v.height, rowHeight, 0, [&](int o) { return white(v.x + v.width / 4, v.y + o); });
    // The right half's columns, away from the seam.
    const auto columns = masses(v.width, columnWidth, 330, [&](int o) { return white(v.x + o, v.y + v.height / 2); });
    for (const auto& [what, mass, size, count] :
         {std::tuple{"row", rows, rowHeight, 240u}, std::tuple{"column", columns, columnWidth, 155u}}) {
      ASSERT_EQ(mass.size(), count) << what << "s at " << c.width << " x " << c.height;
      const auto [least, most] = std::minmax_element(mass.begin(), mass.end(),
                                                     [](const auto& l, const auto& r) { return l.second < r.second; });
      EXPECT_LE(most->second - least->second, 0.15)
          << c.width << " x " << c.height << ": " << what << " " << least->first << " " << least->second << ", " << what
          << " " << most->first << " " << most->second;
      EXPECT_NEAR(least->second, size, 0.1) << c.width << " x " << c.height << ", " << what << "s";
    }
  }
}

// The closing banner in a window of 1279 x 959, where no whole multiple of
// 640 x 480 fills the window well: the text mode's 640 x 400 is scaled sharp
// to fill the window's height, and every emulated pixel row comes out as
// tall as the others (959 / 400 output rows), measured on the letters'
// white strokes, whose red is their own (the bar is cyan, the rest black).
TEST_F(OnXvfb, TheBannerFillsA1279By959WindowWithRowsOfEvenHeight) {
  testsupport::copyData(dir, kDemoData);
  // The banner as the machine draws it.
  platform::Frame banner;
  machine.run([] {
    palette::createSharedPalette();
    presentation::showClosingScreen();
  });
  banner = platform::currentFrame();
  ASSERT_EQ(banner.width, 640);
  ASSERT_EQ(banner.height, 400);
  const uint8_t white = 15;

  std::filesystem::create_directories(dir / "config" / "taluko");
  std::ofstream(dir / "config" / "taluko" / "window.conf") << "width=1279\nheight=959\n";
  const unsigned long window = startTaluko();
  ASSERT_NE(window, 0u) << err();
  EXPECT_EQ(windowSize(window), "1279x959");
  const std::string target = " --window " + std::to_string(window) + " ";
  xdotool("type" + target + "xx0");
  xdotool("key" + target + "Return");
  std::string error;
  std::optional<RgbPicture> shown;
  auto at = [&](int x, int y) { return &shown->rgb[(static_cast<size_t>(y) * 1279 + x) * 3]; };
  for (const auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end;) {
    std::this_thread::sleep_for(300ms);
    shown = capture(window, error);
    // The banner once its bar is at full colour.
    if (shown && shown->width == 1279 && shown->height == 959 && at(5, 57)[1] == 170 && at(5, 0)[1] == 0) break;
  }
  ASSERT_TRUE(shown) << error;
  ASSERT_EQ(at(5, 57)[1], 170) << "no banner";
  // Scaled by 959 / 400 to the whole window: the bar spans all 1279 columns
  // (1279 x 959 is 4:3 to the pixel), so the picture has all 959 rows.
  const double s = 959.0 / 400;
  EXPECT_EQ(at(0, 57)[1], 170);
  EXPECT_EQ(at(1278, 57)[1], 170);
  double barMass = 0, barMoment = 0;
  for (int y = 0; y < 120; ++y) {
    const double cover = at(5, y)[1] / 170.0;
    barMass += cover;
    barMoment += cover * (y + 0.5);
  }
  EXPECT_NEAR(barMass, 16 * s, 0.5);  // text row 1: pixel rows 16..31
  EXPECT_NEAR(barMoment / barMass, 24 * s, 0.5);

  // Each vertical white stroke of the banner (k rows in a column whose
  // neighbours are white along it too, so that the smoothing across does
  // not touch it) covers k times 959 / 400 output rows in the output column
  // at its middle; strokes as tall in the picture are as tall on the screen.
  std::map<int, std::set<int>> heights;  // output rows at least half white, by k
  int strokes = 0;
  auto isWhite = [&](int c, int r) { return (banner.pixels[static_cast<size_t>(r) * 640 + c] & 15) == white; };
  for (int c = 1; c < 639; ++c) {
    for (int r = 0; r < 400;) {
      if (!isWhite(c, r)) {
        ++r;
        continue;
      }
      int end = r;
      bool alone = true;
      while (end < 400 && isWhite(c, end)) {
        alone = alone && isWhite(c - 1, end) && isWhite(c + 1, end);
        ++end;
      }
      const int k = end - r;
      const int x = static_cast<int>((c + 0.5) * 1279 / 640);
      if (alone && r > 0 && end < 400 && !isWhite(c - 1, r - 1) && !isWhite(c + 1, r - 1) && !isWhite(c - 1, end) &&
          !isWhite(c + 1, end)) {
        double mass = 0;
        int tall = 0;
        for (int y = std::max(0, static_cast<int>(r * s) - 2); y < std::min(959, static_cast<int>(end * s) + 3); ++y) {
          mass += at(x, y)[0] / 255.0;
          tall += at(x, y)[0] >= 128 ? 1 : 0;
        }
        EXPECT_NEAR(mass, k * s, 0.25) << "column " << c << ", rows " << r << ".." << end - 1;
        heights[k].insert(tall);
        ++strokes;
      }
      r = end;
    }
  }
  EXPECT_GT(strokes, 20);
  for (const auto& [k, tall] : heights) {
    EXPECT_LE(*tall.rbegin() - *tall.begin(), 1) << k << " rows tall";
  }
  xdotool("mousemove --window " + std::to_string(window) + " 100 100 click 1");
  EXPECT_EQ(taluko.wait(10s), std::optional<int>(0)) << err();
}
