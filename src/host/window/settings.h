// The window's remembered settings: its size, the scaling and fullscreen,
// kept from one run of taluko to the next in a small text file, one
// "name=value" a line ('#' starts a comment line):
//
//   width=1280
//   height=960
//   scaling=auto           auto, integer or sharp
//   fullscreen=no          yes or no
//
// The file is $XDG_CONFIG_HOME/taluko/window.conf, or ~/.config/taluko/
// window.conf when XDG_CONFIG_HOME is unset or not absolute. The command line
// overrides what it holds, and the window writes it whole as it closes.
// A damaged line (no setting, a value out of range, a name given again, a
// width without a height) is never fatal: that line is ignored with a
// warning that names it, every other line holds. The warning quotes what it
// found with control bytes escaped, so that nothing in the file reaches a
// terminal as it is. The file is read only when it is a regular file of at
// most 64 KiB (anything else: a warning, and the defaults); user-dirs.dirs
// too is read only as a regular file, a bounded line at a time. No SDL here.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "host/kit/viewport.h"

namespace host {

// How the picture fills the window (host/kit/viewport.h): the kit's
// choice for the window's size (auto), or always by whole multiples,
// letterboxed (integer), or always sharp-bilinear (sharp).
enum class ScalingChoice { automatic, integer, sharp };

std::string_view scalingName(ScalingChoice scaling);  // "auto", "integer", "sharp"
std::optional<ScalingChoice> scalingNamed(std::string_view name);
// The mode the choice gives an output of width x height.
Scaling scalingFor(ScalingChoice choice, int outputWidth, int outputHeight);

// The window's size in screen coordinates, each within these bounds.
inline constexpr int kSmallestKeptSize = 1;
inline constexpr int kLargestKeptSize = 16384;

struct WindowSettings {
  std::optional<int> width, height;  // both or neither
  ScalingChoice scaling = ScalingChoice::automatic;
  bool fullscreen = false;
  bool operator==(const WindowSettings&) const = default;
};

// The settings in `text`, every line that is sound; `warning` says which
// lines were ignored and why ("line 3 ignored: unknown setting 'colour'",
// several joined by "; "), else it is left empty.
WindowSettings parseSettings(std::string_view text, std::string& warning);
// The text parseSettings reads back as `settings`.
std::string formatSettings(const WindowSettings& settings);

// Where the settings are kept, from the environment; empty when neither
// XDG_CONFIG_HOME nor HOME gives a place.
std::filesystem::path settingsPath();

// The user's pictures folder: $XDG_PICTURES_DIR, else XDG_PICTURES_DIR in
// user-dirs.dirs of the config folder ("$HOME/..." or absolute), else
// ~/Pictures; empty without HOME.
std::filesystem::path picturesFolder();
// Where snapshots go: `given` (--screenshots) when there is one, else
// screenshots/ of `start` when it holds the demo's data, else Taluko/ of the
// pictures folder (`start`'s screenshots/ without one).
std::filesystem::path snapshotFolderFor(const std::optional<std::filesystem::path>& given,
                                        const std::filesystem::path& start, bool startHoldsData);

// The settings kept at `path`: the defaults when there is no file; when it
// cannot be read, the defaults and a `warning` naming it; when lines are
// damaged, the others, and a `warning` naming the file and the lines.
WindowSettings loadSettings(const std::filesystem::path& path, std::string& warning);
// Writes `settings` whole at `path`, making its folder; false with `error`.
bool saveSettings(const std::filesystem::path& path, const WindowSettings& settings, std::string& error);

}  // namespace host
