// taluko-surface: writes a surface of revolution for the viewer (3D.DAT).
//
//   taluko-surface SHAPE [--lobes N] [--depth PERCENT] [--output FILE] [--no-check]
//   taluko-surface --list
//
// The file holds 20 lines (rings, top to bottom) of 72 radii (sectors of 5
// degrees), comma separated, CR LF line ends: the layout the viewer reads.
// Each line is the lower edge of its ring; the first ring starts at the axis.
// Radii are whole radius units (4 pixels on screen) from 0 to 47, so every
// view fits the screen. --lobes and --depth change the shape's flutes, lobes
// or ridges. The output is the same bytes for the same arguments.
//
// Before writing, the tool paints every view of the surface (viewSteps -36
// to 72) with the viewer and refuses a surface where a face's fill seed falls
// outside its outline, since that face repaints the whole background; say
// --no-check to write it anyway.
//
// The file is written whole (fileio/whole_file.h): a failure (status 1, with the
// reason) or a kill leaves the old file as it was. Bad usage is status 2.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/options.h"
#include "fileio/whole_file.h"
#include "platform/disk.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/integer.h"
#include "platform/screen.h"
#include "viewer/viewer.h"

namespace {

constexpr int kRings = 20;
constexpr int kSectors = 72;
constexpr int kLargestRadius = 47;
constexpr double kTurn = 6.283185307179586;

// What a shape may be varied by: the number of flutes, lobes or ridges and
// how deep they are, in percent of the radius.
struct Variation {
  int lobes;
  double depth;
};

// t runs from 0 (top ring) to 1 (bottom ring); phi is the sector's angle.
using RadiusFunction = double (*)(double t, double phi, const Variation& v);

// Smooth step between two rings of the profile.
double blend(double t, double from, double to) {
  if (t <= from) return 0.0;
  if (t >= to) return 1.0;
  const double s = (t - from) / (to - from);
  return s * s * (3.0 - 2.0 * s);
}

// A profile through (t, radius) points, eased between them.
double profile(double t, const std::vector<std::pair<double, double>>& points) {
  for (size_t i = 1; i < points.size(); ++i) {
    if (t <= points[i].first) {
      const auto [t0, r0] = points[i - 1];
      const auto [t1, r1] = points[i];
      return r0 + (r1 - r0) * blend(t, t0, t1);
    }
  }
  return points.back().second;
}

// A fluted vase: a lip, a narrow neck, a wide fluted belly and a foot.
double vase(double t, double phi, const Variation& v) {
  const double body = profile(t, {{0.0, 17}, {0.05, 18}, {0.2, 10}, {0.3, 11}, {0.62, 31},
                                  {0.85, 14}, {0.93, 12}, {1.0, 19}});
  const double fluted = blend(t, 0.22, 0.4) * (1.0 - blend(t, 0.72, 0.86));
  const double flute = 0.5 + 0.5 * std::cos(v.lobes * phi);
  return body * (1.0 - v.depth / 100.0 * fluted * flute);
}

// A bell: a crown, a shoulder, a waist and a flared lip with raised bands.
double bell(double t, double phi, const Variation& v) {
  const double body = profile(t, {{0.0, 4}, {0.1, 9}, {0.3, 11}, {0.5, 13}, {0.8, 22}, {0.95, 32}, {1.0, 30}});
  double bands = 0.0;
  for (int b = 1; b <= v.lobes; ++b) {
    const double at = 0.45 + 0.4 * b / (v.lobes + 1);
    if (std::fabs(t - at) < 0.03) bands += v.depth / 100.0;
  }
  (void)phi;
  return body * (1.0 + bands);
}

// An auger shell: a cone from its tip, with a ridge winding down it (one
// turn per whorl; --lobes whorls).
double shell(double t, double phi, const Variation& v) {
  const double body = 3.0 + 33.0 * std::pow(t, 0.8);
  const double winding = std::cos(phi + kTurn * v.lobes * t);
  return body * (1.0 + v.depth / 100.0 * winding);
}

// A pumpkin: a sphere pressed into lobes, with a dimple at the top.
double pumpkin(double t, double phi, const Variation& v) {
  const double z = 2.0 * t - 1.0;
  const double sphere = 38.0 * std::sqrt(std::fmax(0.0, 1.0 - z * z * 0.96));
  const double lobe = std::fabs(std::cos(v.lobes * phi / 2.0));
  return sphere * (1.0 - v.depth / 100.0 * (1.0 - lobe));
}

struct Shape {
  const char* name;
  const char* about;
  RadiusFunction radius;
  Variation variation;
};

const Shape kShapes[] = {
    {"vase", "a fluted vase (the bundled 3D.DAT)", vase, {12, 14}},
    {"bell", "a bell with raised bands on its flare", bell, {2, 6}},
    {"shell", "an auger shell with a ridge winding down it", shell, {5, 14}},
    {"pumpkin", "a lobed pumpkin", pumpkin, {8, 15}},
};

void printHelp() {
  std::cout << "Usage: taluko-surface SHAPE [--lobes N] [--depth PERCENT] [--output FILE] [--no-check]\n"
               "       taluko-surface --list\n"
               "Writes a surface of revolution for the viewer: 20 lines of 72 radii\n"
               "(ring by ring, top to bottom; sector by sector, 5 degrees each), comma\n"
               "separated, CR LF line ends. Radii are 0..47, so every view fits the screen.\n"
               "Every view (viewSteps -36..72) is painted first; a surface where a face\n"
               "fills around itself, repainting the background, is refused (--no-check\n"
               "writes it anyway).\n"
               "\n"
               "  --lobes N           flutes, lobes, bands or ridges of the shape (1..36)\n"
               "  --depth PERCENT     how deep they are, 0..60 percent of the radius\n"
               "  -o, --output FILE   write to FILE instead of standard output\n"
               "  --no-check          write it even if a view loses its background\n"
               "  --list              list the shapes\n"
               "  --version           print the version\n"
               "  --help              print this text\n"
               "\n"
               "Exit status: 0 the surface was written, 1 it cannot be written, 2 bad usage or\n"
               "a refused surface.\n";
}

// A plain decimal from `low` to `high` (cli::decimalNumber), whole when
// `whole`; else the usage error "OPTION needs WHAT".
double numberOption(std::string_view option, const std::string& text, double low, double high, bool whole) {
  const std::optional<double> n = whole ? std::optional<double>(cli::wholeNumber(text)) : cli::decimalNumber(text);
  if (!n || *n < low || *n > high) {
    throw cli::UsageError(std::string(option) + " needs " + (whole ? "a whole number" : "a number") + " from " +
                          std::to_string(static_cast<int>(low)) + " to " + std::to_string(static_cast<int>(high)) +
                          ", not '" + text + "'");
  }
  return *n;
}

std::string render(const Shape& shape, const Variation& v, std::string& error) {
  std::ostringstream out;
  for (int ring = 1; ring <= kRings; ++ring) {
    const double t = (ring - 1) / double(kRings - 1);
    for (int sector = 1; sector <= kSectors; ++sector) {
      const double phi = kTurn * (sector - 1) / kSectors;
      const int64_t radius = platform::roundHalfEven(shape.radius(t, phi, v));
      if (radius < 0 || radius > kLargestRadius) {
        error = std::string(shape.name) + " reaches radius " + std::to_string(radius) + " at ring " +
                std::to_string(ring) + ", sector " + std::to_string(sector) + " (allowed 0.." +
                std::to_string(kLargestRadius) + ")";
        return "";
      }
      out << radius << (sector < kSectors ? "," : "\r\n");
    }
  }
  return out.str();
}

// The first viewSteps whose picture loses its background (the corners of
// the screen change from attribute 3), or none.
// The check reads the surface through the machine's files, from an entry of
// the machine's disk that holds it: nothing is written for it.
std::optional<int> firstLeakingView(const std::string& text, std::string& error) {
  platform::Disk disk;
  disk.put(viewer::kSurfaceFile, text);
  platform::useDisk(std::move(disk));

  std::optional<int> leaking;
  try {
    platform::resetMachine();
    platform::setScreenMode(12);
    viewer::createArrays();
    viewer::setSettings(viewer::ViewerSettings{});
    for (int steps = -36; steps <= 72 && !leaking; ++steps) {
      platform::clearScreen();
      platform::closeFile(1);
      platform::openFile(viewer::kSurfaceFile, 'I', 1);
      viewer::setViewSteps(static_cast<int16_t>(steps));
      viewer::buildFaces();
      viewer::sortFaces(viewer::faceCount());
      viewer::drawFaces();
      if (platform::getPixel(0, 0) != 3 || platform::getPixel(639, 479) != 3) leaking = steps;
    }
  } catch (const platform::RuntimeError& e) {
    error = e.what();
  }
  platform::closeAllFiles();
  return leaking;
}

// The whole program; bad usage is thrown as cli::UsageError.
int start(int argc, char** argv) {
  const Shape* shape = nullptr;
  std::string output;
  double lobes = -1;
  double depth = -1;
  bool check = true;
  cli::Arguments args(argc, argv);
  while (args.next()) {
    if (args.flag("--help", "-h")) {
      printHelp();
      return 0;
    } else if (args.flag("--version")) {
      return cli::printVersion("taluko-surface");
    } else if (args.flag("--list")) {
      for (const Shape& s : kShapes) std::cout << s.name << "\t" << s.about << "\n";
      return 0;
    } else if (auto v = args.value("--lobes")) {
      lobes = numberOption("--lobes", *v, 1, 36, true);
    } else if (auto v = args.value("--depth")) {
      depth = numberOption("--depth", *v, 0, 60, false);
    } else if (args.flag("--no-check")) {
      check = false;
    } else if (auto v = args.value("--output", "-o")) {
      output = *v;
    } else if (auto name = args.operand()) {
      if (shape != nullptr) throw cli::UsageError("only one shape, please");
      for (const Shape& s : kShapes) {
        if (*name == s.name) shape = &s;
      }
      if (shape == nullptr) throw cli::UsageError("no shape named " + *name, "taluko-surface --list names them");
    } else {
      args.unknown();
    }
  }
  if (shape == nullptr) throw cli::UsageError("name a shape");

  Variation v = shape->variation;
  if (lobes >= 0) v.lobes = static_cast<int>(lobes);
  if (depth >= 0) v.depth = depth;

  std::string error;
  const std::string text = render(*shape, v, error);
  if (!error.empty()) throw cli::UsageError(error);
  if (check) {
    const std::optional<int> leaking = firstLeakingView(text, error);
    if (!error.empty()) throw cli::UsageError("checking the views: " + error);
    if (leaking) {
      throw cli::UsageError(std::string(shape->name) + ": at viewSteps " + std::to_string(*leaking) +
                                " a face fills around itself and repaints the background",
                            "try other --lobes or --depth");
    }
  }
  // A write that fails is not a usage error: say why and end with status 1.
  if (output.empty()) {
    std::cout << text;  // cli::run says so when it cannot be written
    return 0;
  }
  if (!fileio::writeWhole(output, text, error)) {
    std::cerr << "taluko-surface: " << error << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return cli::run("taluko-surface", [&] { return start(argc, argv); });
}
