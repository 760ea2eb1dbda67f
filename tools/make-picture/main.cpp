// make-picture: writes the intro's picture and both of its palettes.
//
//   make-picture FOLDER [--preview FILE.png] [--zoom N]
//
// Into FOLDER (no default: the bundled data is remade only when named) it
// writes DORAVIN.SPR, the picture as the program's own saveBlockFile saves it
// from the screen at (220, 190), DORAVIN.PAL, the picture's 16 colours, and
// QEL.PAL, the colours of the title panel. The same program writes the same
// bytes every time. The files are a set (fileio/whole_file.h commitTogether):
// all are made and written as temporaries beside their targets before the
// first is renamed, so a failure (status 1, with its reason) leaves every old
// file; only a SIGKILL during the renames can split the set.
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <iostream>
#include <string>
#include <vector>

#include "cli/options.h"
#include "fileio/names.h"
#include "fileio/whole_file.h"
#include "fileio/png_codec.h"
#include "platform/disk.h"
#include "platform/display.h"
#include "platform/error.h"
#include "platform/host.h"
#include "platform/screen.h"
#include "reduce/reduce.h"
#include "scene.h"
#include "sprite/sprite.h"

namespace {

namespace fs = std::filesystem;

// The intro draws the picture with its upper-left corner here.
constexpr int kIntroX = 220;
constexpr int kIntroY = 190;

// The title panel: 15 the panel and the right title bar, 1 the left title bar
// (its project line in ink 15), 4 the title's ink, 0 the labels' ink and the
// screen around the panel. The other entries are not on the panel; they keep
// softened versions of the standard colours.
// The picture's entry 0 also colours the screen around it; entry 15 is the
// moon's colour, as the moon and the stars cover too few pixels to win an
// entry of their own.
constexpr platform::DacColour kBlack{0, 0, 0};
constexpr platform::DacColour kMoonlight{61, 59, 52};
// Errors are carried on at a little less than their full size, so that
// smooth skies do not fill with stray dots of far-off colours.
constexpr double kCarried = 0.85;

constexpr platform::DacColour kPanelColours[16] = {
    {1, 2, 7},     {5, 12, 27},   {8, 34, 18},   {8, 32, 38},   {38, 4, 8},    {32, 11, 36},
    {44, 29, 8},   {44, 44, 42},  {21, 21, 24},  {20, 32, 56},  {20, 50, 28},  {22, 50, 56},
    {60, 24, 22},  {54, 28, 56},  {62, 56, 22},  {61, 59, 51},
};

void printHelp() {
  std::cout << "Usage: make-picture FOLDER [--preview FILE.png] [--zoom N]\n"
               "Writes the intro's picture and palettes into FOLDER (the bundled data is\n"
               "made by 'make-picture data' in the source tree):\n"
               "  DORAVIN.SPR  a lake at dusk, 420 x 290 pixels in 16 colours, the memory-image\n"
               "               file the program saves of the screen block at (220, 190)\n"
               "  DORAVIN.PAL  its 16 colours: red,green,blue in DAC units 0..63, CR LF lines\n"
               "  QEL.PAL      the title panel's 16 colours, the same layout\n"
               "The picture is rendered at 16 samples a pixel, reduced to 16 colours by\n"
               "median cut and k-means in Oklab (entry 0 black, entry 15 the moon's colour)\n"
               "and dithered by Floyd-Steinberg error diffusion. The output is the same\n"
               "bytes on every run.\n"
               "\n"
               "  --preview FILE.png  also write the picture as an indexed PNG\n"
               "  --zoom N            enlarge the preview N times (1..8, default 1)\n"
               "  --version           print the version\n"
               "  --help              print this text\n"
               "\n"
               "The files (and the preview) are a set: all are written in full beside their\n"
               "targets before the first replaces anything, so a failure leaves every old\n"
               "file. Only a kill (SIGKILL) during the renames at the end can leave some\n"
               "files new and others old.\n"
               "\n"
               "Exit status: 0 the files were written, 1 FOLDER is missing or a file cannot be\n"
               "written, 2 bad usage.\n";
}

int fail(const std::string& message) {
  std::cerr << "make-picture: " << message << "\n";
  return 1;
}

std::string paletteText(const platform::DacColour (&colours)[16]) {
  std::string text;
  for (const platform::DacColour& c : colours) {
    text += std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue) + "\r\n";
  }
  return text;
}

// Draws the picture on the emulated screen and saves the block from there,
// into an entry of the machine's disk held in memory; the bytes it saved.
std::string savedSprite(const reduce::Reduction& picture) {
  platform::resetMachine();
  platform::setScreenMode(12);
  for (int y = 0; y < scene::kHeight; ++y) {
    for (int x = 0; x < scene::kWidth; ++x) {
      platform::setPixel(static_cast<int16_t>(kIntroX + x), static_cast<int16_t>(kIntroY + y),
                         picture.pixels[static_cast<size_t>(y) * scene::kWidth + x]);
    }
  }
  platform::Disk disk;
  disk.put("DORAVIN.SPR", "");
  platform::useDisk(std::move(disk));
  sprite::saveBlockFile(kIntroX, kIntroY, scene::kWidth - 1, scene::kHeight - 1, "DORAVIN.SPR");
  return *platform::machineDisk().entry("DORAVIN.SPR");
}

// The picture as the screen holds it, enlarged `zoom` times.
fileio::IndexedImage preview(const reduce::Reduction& picture, int zoom) {
  fileio::IndexedImage image;
  image.width = scene::kWidth * zoom;
  image.height = scene::kHeight * zoom;
  for (const platform::DacColour& c : picture.palette) {
    image.palette.push_back({platform::dacTo8Bit(c.red), platform::dacTo8Bit(c.green), platform::dacTo8Bit(c.blue)});
  }
  image.pixels.reserve(static_cast<size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const int16_t attribute =
          platform::getPixel(static_cast<int16_t>(kIntroX + x / zoom), static_cast<int16_t>(kIntroY + y / zoom));
      image.pixels.push_back(static_cast<uint8_t>(attribute));
    }
  }
  return image;
}

// The scene in the picture's 16 colours.
reduce::Reduction reducedPicture() {
  reduce::Settings settings;
  settings.held[0] = kBlack;
  settings.held[15] = kMoonlight;
  settings.carried = kCarried;
  return reduce::reduceToSixteen(scene::renderScene(), scene::kWidth, scene::kHeight, settings);
}

// The whole program; bad usage is thrown as cli::UsageError.
int start(int argc, char** argv) {
  std::string folder;
  std::string previewFile;
  int zoom = 1;
  cli::Arguments args(argc, argv);
  while (args.next()) {
    if (args.flag("--help", "-h")) {
      printHelp();
      return 0;
    } else if (args.flag("--version")) {
      return cli::printVersion("make-picture");
    } else if (auto v = args.value("--preview")) {
      previewFile = *v;
    } else if (auto v = args.value("--zoom")) {
      const auto n = cli::wholeNumber(*v);
      if (!n || *n < 1 || *n > 8) throw cli::UsageError("--zoom needs a whole number from 1 to 8");
      zoom = *n;
    } else if (auto operand = args.operand()) {
      if (!folder.empty()) throw cli::UsageError("only one folder, please");
      folder = *operand;
    } else {
      args.unknown();
    }
  }
  if (folder.empty()) throw cli::UsageError("say the folder to write into");
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return fail(folder + ": no such folder");
  fs::path target = fs::absolute(folder, ec);
  if (ec) target = folder;
  const std::vector<std::string> names = {(target / "DORAVIN.SPR").string(), (target / "DORAVIN.PAL").string(),
                                          (target / "QEL.PAL").string()};
  // The preview may be none of the set, by any name the demo would take for
  // it (its own folder, and its name regardless of case).
  const fs::path previewPath(previewFile);
  const bool besideSet = !previewFile.empty() &&
                         fileio::samePlace(previewPath.has_parent_path() ? previewPath.parent_path().string() : ".",
                                           target.string());
  for (const std::string& name : names) {
    if (!previewFile.empty() &&
        (fileio::samePlace(previewFile, name) ||
         (besideSet && fileio::sameIgnoringCase(previewPath.filename().string(), fs::path(name).filename().string())))) {
      throw cli::UsageError("the preview " + previewFile + " would be " + name);
    }
  }

  const reduce::Reduction picture = reducedPicture();
  platform::DacColour pictureColours[16];
  std::copy(picture.palette.begin(), picture.palette.end(), pictureColours);

  std::string sprite;
  try {
    sprite = savedSprite(picture);
  } catch (const platform::RuntimeError& e) {
    return fail(names[0] + ": " + e.what());
  } catch (const std::runtime_error& e) {
    return fail(e.what());
  }
  // All made and written beside their targets, then renamed together.
  std::vector<std::string> bytes = {sprite, paletteText(pictureColours), paletteText(kPanelColours)};
  std::vector<std::string> paths = names;
  if (!previewFile.empty()) {
    paths.push_back(previewFile);
    bytes.push_back(fileio::encodeIndexedPng(preview(picture, zoom)));
  }
  std::vector<fileio::OutputFile> files(paths.size());
  std::vector<fileio::OutputFile*> set;
  for (size_t i = 0; i < paths.size(); ++i) {
    files[i].open(paths[i]);
    files[i].write(bytes[i]);
    set.push_back(&files[i]);
  }
  if (!fileio::commitTogether(set)) return fail(fileio::firstError(set));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return cli::run("make-picture", [&] { return start(argc, argv); });
}
