// The window's remembered settings (settings.h).
#include "host/window/settings.h"

#include <charconv>
#include <cstdlib>
#include <cstdio>
#include <set>
#include <system_error>

#include "fileio/whole_file.h"

namespace host {
namespace {

constexpr const char* kFileName = "window.conf";

std::string_view trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::optional<int> sizeNamed(std::string_view value) {
  int size = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), size);
  if (ec != std::errc() || end != value.data() + value.size()) return std::nullopt;
  if (size < kSmallestKeptSize || size > kLargestKeptSize) return std::nullopt;
  return size;
}

// One line into `settings`; the reason when it is damaged.
std::string takeLine(std::string_view name, std::string_view value, WindowSettings& settings) {
  const std::string quoted = "'" + std::string(value) + "'";
  if (name == "width" || name == "height") {
    const std::optional<int> size = sizeNamed(value);
    if (!size) {
      return std::string(name) + " wants a whole number from " + std::to_string(kSmallestKeptSize) + " to " +
             std::to_string(kLargestKeptSize) + ", not " + quoted;
    }
    (name == "width" ? settings.width : settings.height) = size;
  } else if (name == "scaling") {
    const std::optional<ScalingChoice> scaling = scalingNamed(value);
    if (!scaling) return "scaling wants auto, integer or sharp, not " + quoted;
    settings.scaling = *scaling;
  } else if (name == "fullscreen") {
    if (value != "yes" && value != "no") return "fullscreen wants yes or no, not " + quoted;
    settings.fullscreen = value == "yes";
  } else {
    return "unknown setting '" + std::string(name) + "'";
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
  return "auto";
}

std::optional<ScalingChoice> scalingNamed(std::string_view name) {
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
  std::set<std::string, std::less<>> seen;
  int number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = trimmed(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    if (line.empty() || line.front() == '#') continue;
    const size_t equals = line.find('=');
    std::string reason;
    if (equals == std::string_view::npos) {
      reason = "not name=value";
    } else {
      const std::string_view name = trimmed(line.substr(0, equals));
      if (!seen.insert(std::string(name)).second) {
        reason = std::string(name) + " given twice";
      } else {
        reason = takeLine(name, trimmed(line.substr(equals + 1)), settings);
      }
    }
    if (!reason.empty()) {
      warning = "line " + std::to_string(number) + ": " + reason;
      return WindowSettings{};
    }
  }
  if (settings.width.has_value() != settings.height.has_value()) {
    warning = settings.width ? "width without height" : "height without width";
    return WindowSettings{};
  }
  return settings;
}

std::string formatSettings(const WindowSettings& settings) {
  std::string text = "# taluko's window, as it was last closed\n";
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
  if (config != nullptr && std::filesystem::path(config).is_absolute()) return config;
  return home().empty() ? std::filesystem::path() : home() / ".config";
}

// XDG_PICTURES_DIR="$HOME/Pictures" in user-dirs.dirs, if it is there.
std::filesystem::path picturesInUserDirs() {
  const std::filesystem::path folder = configFolder();
  if (folder.empty()) return {};
  std::FILE* in = std::fopen((folder / "user-dirs.dirs").c_str(), "r");
  if (in == nullptr) return {};
  std::filesystem::path found;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, in) != nullptr) {
    std::string_view line = trimmed(buffer);
    while (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    constexpr std::string_view kName = "XDG_PICTURES_DIR=\"";
    if (!line.starts_with(kName) || !line.ends_with('"') || line.size() <= kName.size()) continue;
    std::string_view value = line.substr(kName.size(), line.size() - kName.size() - 1);
    if (value.starts_with("$HOME")) {
      value.remove_prefix(5);
      while (value.starts_with('/')) value.remove_prefix(1);
      if (!home().empty()) found = value.empty() ? home() : home() / value;
    } else if (value.starts_with('/')) {
      found = value;
    }
  }
  std::fclose(in);
  return found;
}

}  // namespace

std::filesystem::path settingsPath() {
  const std::filesystem::path folder = configFolder();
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
  std::string text;
  bool read = false;
  if (std::FILE* in = std::filesystem::is_regular_file(path, ec) ? std::fopen(path.c_str(), "rb") : nullptr) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) text.append(buffer, n);
    read = std::ferror(in) == 0;
    std::fclose(in);
  }
  if (!read) {
    warning = "cannot read " + path.string() + "; using the defaults";
    return WindowSettings{};
  }
  std::string reason;
  const WindowSettings settings = parseSettings(text, reason);
  if (!reason.empty()) warning = "ignoring the damaged " + path.string() + " (" + reason + "); using the defaults";
  return settings;
}

bool saveSettings(const std::filesystem::path& path, const WindowSettings& settings, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) {
    error = "cannot write " + path.string() + ": " + ec.message();
    return false;
  }
  return fileio::writeWhole(path.string(), formatSettings(settings), error);
}

}  // namespace host
