// The window's remembered settings (settings.h).
#include "host/window/settings.h"

#include <charconv>
#include <cstdlib>
#include <cstdio>
#include <set>
#include <system_error>

#include "fileio/input_file.h"
#include "fileio/whole_file.h"

namespace host {
namespace {

// Turns the window's settings into text and back, and works out from the environment where that
// text and the snapshots belong. On loading, the whole file is read first, then parsed line by
// line, and each value is checked before it enters the settings; complaints are gathered into one
// warning instead of stopping the parse. Saving formats the settings and hands the text over in
// one piece. An empty path stands for "no such place" throughout the folder lookups, so each
// caller tests for it before appending anything.
constexpr const char* kFileName = "window.conf";
// Far more than the settings take: a larger file is none of ours.
constexpr size_t kLargestFile = 64 * 1024;
// user-dirs.dirs is read line by line, each line up to this long.
constexpr size_t kLongestUserDirsLine = 4096;
// How much of a damaged value a warning quotes.
constexpr size_t kLongestQuoted = 40;

// `text` in single quotes as a warning may print it: a control byte or one
// beyond ASCII as \xNN, a backslash doubled, at most kLongestQuoted bytes
// and "..." after them.
std::string quoted(std::string_view text) {
  std::string out = "'";
  for (size_t i = 0; i < text.size() && i < kLongestQuoted; ++i) {
    // Plain char may be signed: a byte such as 0xE9 would then be negative and give an index
    // outside kHex. Byte 0x1B comes out as \x1b, its high four bits being 1 and its low four 11.
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte >= 0x7F) {
      constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      if (byte == '\\') out += '\\';
      out += static_cast<char>(byte);
    }
  }
  if (text.size() > kLongestQuoted) out += "...";
  return out + "'";
}

std::string_view trimmed(std::string_view text) {
  // Carriage return counts as blank so that a file with CRLF line ends parses like any other. The
  // result is a view into the caller's text, which must outlive it.
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::optional<int> sizeNamed(std::string_view value) {
  int size = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), size);
  // from_chars stops at the first character that is no digit, so "640x" yields 640 with `end`
  // short of the value's end; that comparison rejects it. An empty value or one too large for int
  // is reported through `ec`.
  if (ec != std::errc() || end != value.data() + value.size()) return std::nullopt;
  if (size < kSmallestKeptSize || size > kLargestKeptSize) return std::nullopt;
  return size;
}

// One line into `settings`; the reason when it is damaged.
std::string takeLine(std::string_view name, std::string_view value, WindowSettings& settings) {
  // Each branch below checks the value before it assigns, so a returned reason means `settings` is
  // unchanged.
  const std::string shown = quoted(value);
  if (name == "width" || name == "height") {
    const std::optional<int> size = sizeNamed(value);
    if (!size) {
      return std::string(name) + " wants a whole number from " + std::to_string(kSmallestKeptSize) + " to " +
             std::to_string(kLargestKeptSize) + ", not " + shown;
    }
    (name == "width" ? settings.width : settings.height) = size;
  } else if (name == "scaling") {
    const std::optional<ScalingChoice> scaling = scalingNamed(value);
    if (!scaling) return "scaling wants auto, integer or sharp, not " + shown;
    settings.scaling = *scaling;
  } else if (name == "fullscreen") {
    if (value != "yes" && value != "no") return "fullscreen wants yes or no, not " + shown;
    settings.fullscreen = value == "yes";
  } else {
    return "unknown setting " + quoted(name);
  }
  return {};
}

}  // namespace

std::string_view scalingName(ScalingChoice scaling) {
  switch (scaling) {
    case ScalingChoice::integer:
      return "integer";
    case ScalingChoice::sharp:
      return "sharp";
    case ScalingChoice::automatic:
      break;
  }
  // Reached for automatic, and also for a value outside the enumeration, so there is a name to
  // return in every case.
  return "auto";
}

std::optional<ScalingChoice> scalingNamed(std::string_view name) {
  // The inverse of scalingName, found by trying each choice's name. A new choice has to be added
  // to this list too, or its saved name would not be read back.
  for (const ScalingChoice choice : {ScalingChoice::automatic, ScalingChoice::integer, ScalingChoice::sharp}) {
    if (name == scalingName(choice)) return choice;
  }
  return std::nullopt;
}

Scaling scalingFor(ScalingChoice choice, int outputWidth, int outputHeight) {
  switch (choice) {
    case ScalingChoice::integer:
      return Scaling::integer;
    case ScalingChoice::sharp:
      return Scaling::sharp;
    case ScalingChoice::automatic:
      break;
  }
  return defaultScaling(outputWidth, outputHeight);
}

WindowSettings parseSettings(std::string_view text, std::string& warning) {
  WindowSettings settings;
  // Names of accepted lines only. With width=abc, width=800 and width=900, the first is damaged,
  // the second counts and the third is "given twice". The transparent std::less<> lets contains
  // take a string_view without building a string.
  std::set<std::string, std::less<>> seen;
  // The first few reasons; of more, only how many.
  constexpr int kReasonsSaid = 3;
  std::string ignored;
  int ignoredLines = 0;
  auto ignore = [&](const std::string& what) {
    if (++ignoredLines <= kReasonsSaid) ignored += (ignored.empty() ? "" : "; ") + what;
  };
  int number = 0, widthLine = 0, heightLine = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = trimmed(text.substr(0, end));
    // On a last line without a newline `end` is npos, and npos + 1 wraps to 0: nothing would be
    // removed and the loop would never end.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Counted before blank and comment lines are skipped, so that the number in a warning matches
    // the line in the file.
    ++number;
    if (line.empty() || line.front() == '#') continue;
    const size_t equals = line.find('=');
    std::string reason;
    if (equals == std::string_view::npos) {
      reason = "not name=value";
    } else {
      const std::string_view name = trimmed(line.substr(0, equals));
      if (seen.contains(name)) {
        reason = quoted(name) + " given twice";
      } else {
        // Only the first '=' divides the line; a further one belongs to the value.
        reason = takeLine(name, trimmed(line.substr(equals + 1)), settings);
        if (reason.empty()) seen.insert(std::string(name));
        if (reason.empty() && name == "width") widthLine = number;
        if (reason.empty() && name == "height") heightLine = number;
      }
    }
    if (!reason.empty()) ignore("line " + std::to_string(number) + " ignored: " + reason);
  }
  // A size is both or neither.
  if (settings.width.has_value() != settings.height.has_value()) {
    // Runs after the loop, as the two may come in either order, and before the resets, which would
    // erase which one was given.
    ignore(settings.width ? "line " + std::to_string(widthLine) + " ignored: width without height"
                          : "line " + std::to_string(heightLine) + " ignored: height without width");
    settings.width.reset();
    settings.height.reset();
  }
  // With five ignored lines, three reasons are spelled out and "; 2 more ignored" follows.
  if (ignoredLines > kReasonsSaid) ignored += "; " + std::to_string(ignoredLines - kReasonsSaid) + " more ignored";
  warning = ignored;
  return settings;
}

std::string formatSettings(const WindowSettings& settings) {
  std::string text = "# taluko's window, as it was last closed\n";
  // A lone width or height is left out, since parseSettings would ignore it with a warning.
  if (settings.width && settings.height) {
    text += "width=" + std::to_string(*settings.width) + "\n";
    text += "height=" + std::to_string(*settings.height) + "\n";
  }
  text += "scaling=" + std::string(scalingName(settings.scaling)) + "\n";
  text += std::string("fullscreen=") + (settings.fullscreen ? "yes" : "no") + "\n";
  return text;
}

namespace {

std::filesystem::path home() {
  const char* home = std::getenv("HOME");
  return home != nullptr && *home != '\0' ? std::filesystem::path(home) : std::filesystem::path();
}

std::filesystem::path configFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // An empty value is not absolute either, so it falls through to HOME just like a relative one.
  if (config != nullptr && std::filesystem::path(config).is_absolute()) return config;
  return home().empty() ? std::filesystem::path() : home() / ".config";
}

// XDG_PICTURES_DIR="$HOME/Pictures" in user-dirs.dirs, if it is there: a
// regular file only (a FIFO or a device is never waited on), read a bounded
// line at a time.
std::filesystem::path picturesInUserDirs() {
  const std::filesystem::path folder = configFolder();
  if (folder.empty()) return {};
  std::error_code ec;
  const std::filesystem::path path = folder / "user-dirs.dirs";
  if (!std::filesystem::exists(path, ec)) return {};
  fileio::InputFile in;
  if (!in.open(path.string())) return {};
  std::filesystem::path found;
  for (std::string text; in.readLine(kLongestUserDirsLine, text);) {
    const std::string_view line = trimmed(text);
    constexpr std::string_view kName = "XDG_PICTURES_DIR=\"";
    // The size test matters when the line is just the name and its opening quote: that one quote
    // satisfies both other tests, and the length computed below would wrap around.
    if (!line.starts_with(kName) || !line.ends_with('"') || line.size() <= kName.size()) continue;
    // Drops the name with its opening quote (18 characters) and the closing quote: a line of 33
    // characters leaves the 14 of $HOME/Pictures.
    std::string_view value = line.substr(kName.size(), line.size() - kName.size() - 1);
    if (value.starts_with("$HOME")) {
      // The slashes after $HOME must go as well: appending an absolute path with / would replace
      // the home folder instead of extending it.
      value.remove_prefix(5);
      while (value.starts_with('/')) value.remove_prefix(1);
      // No early exit: a later usable line replaces an earlier one. A bare $HOME means the home
      // folder itself.
      if (!home().empty()) found = value.empty() ? home() : home() / value;
    } else if (value.starts_with('/')) {
      found = value;
    }
  }
  return found;
}

}  // namespace

std::filesystem::path settingsPath() {
  const std::filesystem::path folder = configFolder();
  // Appending to an empty folder would give a path relative to the working directory.
  return folder.empty() ? folder : folder / "taluko" / kFileName;
}

std::filesystem::path picturesFolder() {
  const char* pictures = std::getenv("XDG_PICTURES_DIR");
  if (pictures != nullptr && std::filesystem::path(pictures).is_absolute()) return pictures;
  if (std::filesystem::path found = picturesInUserDirs(); !found.empty()) return found;
  return home().empty() ? home() : home() / "Pictures";
}

std::filesystem::path snapshotFolderFor(const std::optional<std::filesystem::path>& given,
                                        const std::filesystem::path& start, bool startHoldsData) {
  if (given) return *given;
  const std::filesystem::path pictures = picturesFolder();
  if (startHoldsData || pictures.empty()) return start / "screenshots";
  return pictures / "Taluko";
}

WindowSettings loadSettings(const std::filesystem::path& path, std::string& warning) {
  std::error_code ec;
  if (path.empty() || !std::filesystem::exists(path, ec)) return WindowSettings{};
  fileio::InputFile in;
  std::string text;
  if (!in.open(path.string()) || !in.readAll(kLargestFile, text)) {
    warning = "cannot read " + in.error() + "; using the defaults";
    return WindowSettings{};
  }
  // parseSettings overwrites the warning it is given, so it gets a local one; the caller's stays
  // untouched when nothing was ignored.
  std::string ignored;
  const WindowSettings settings = parseSettings(text, ignored);
  if (!ignored.empty()) warning = "in " + path.string() + ", " + ignored;
  return settings;
}

bool saveSettings(const std::filesystem::path& path, const WindowSettings& settings, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  // The error code is tested, not the return value, which is false also when the folder already
  // exists.
  if (ec) {
    error = "cannot write " + path.string() + ": " + ec.message();
    return false;
  }
  return fileio::writeWhole(path.string(), formatSettings(settings), error);
}

}  // namespace host
