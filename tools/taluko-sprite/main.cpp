// taluko-sprite: converts between PNG pictures and the demo's sprite files.
//
//   taluko-sprite to-spr IN.png OUT.SPR OUT.PAL [--palette PAL] [--no-dither] [--free-background] [--fit]
//   taluko-sprite from-spr IN.SPR IN.PAL OUT.png
//
// to-spr writes the memory-image file the program's saveBlockFile would
// write for the picture and its palette file; entry 0, the intro's
// background, stays black unless --free-background, and a picture of more
// colours than the free entries is reduced to them (and says so). from-spr draws a memory-image
// file's block with a palette file's colours. Output is deterministic, and
// written whole: a failure (status 1, with its reason) or a kill leaves the
// old files; to-spr's pair is written in full beside its targets before
// either is renamed, so only a SIGKILL between the two renames can split it.
#include <filesystem>
#include <iostream>
#include <new>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "cli/options.h"
#include "convert.h"
#include "fileio/input_file.h"
#include "fileio/names.h"
#include "fileio/png_codec.h"
#include "fileio/whole_file.h"

namespace {

// The intro draws its picture with the upper-left corner here.
constexpr int kIntroX = 220;
constexpr int kIntroY = 190;
constexpr int kIntroWidth = 640 - kIntroX;
constexpr int kIntroHeight = 480 - kIntroY;
// The most pixels read: the screen's, or, to be fitted, 12 million (36 MB).
constexpr size_t kLargestRead = 640 * 480;
constexpr size_t kLargestFitted = 12'000'000;

void printHelp() {
  std::cout << "Usage: taluko-sprite to-spr IN.png OUT.SPR OUT.PAL [--palette PAL] [--no-dither]\n"
               "                     [--free-background] [--fit]\n"
               "       taluko-sprite from-spr IN.SPR IN.PAL OUT.png\n"
               "to-spr makes a memory-image file (the screen block of the picture, as the\n"
               "program saves it) and a palette file (16 lines of red,green,blue, 0..63 each).\n"
               "Components become the DAC's 6 bits as v * 63 / 255, rounded. Entry 0 stays\n"
               "black: it is the intro's background, all around the picture. The picture's\n"
               "colours take entries 1..15 (its black shares entry 0): up to 15 are kept\n"
               "exactly, in the order they appear; more are reduced to 15 (median cut and\n"
               "k-means in Oklab, Floyd-Steinberg dithering unless --no-dither). At most\n"
               << kIntroWidth << " x " << kIntroHeight << " pixels, what the intro draws; a larger picture is refused\n"
               "unless --fit. from-spr draws a memory-image file's block in a palette file's\n"
               "colours and writes it as an indexed PNG.\n"
               "\n"
               "  --palette PAL       use the 16 entries of the palette file PAL, in its order:\n"
               "                      colours that are entries keep them, a picture with others\n"
               "                      is fitted to the entries (dithered unless --no-dither)\n"
               "  --no-dither         reduce or fit without dithering\n"
               "  --free-background   let the picture's colours take entry 0 too (16 entries;\n"
               "                      the intro's background then takes the first colour)\n"
               "  --fit               scale a larger picture down, keeping its shape, to fit\n"
               "                      " << kIntroWidth << " x " << kIntroHeight << " (each pixel the mean of those it covers;\n"
               "                      pictures of up to " << kLargestFitted / 1000000 << " million pixels)\n"
               "  --version           print the version\n"
               "  --help              print this text\n"
               "\n"
               "to-spr's two files are written in full beside their targets before either\n"
               "replaces anything: a failure leaves both old files. Only a kill (SIGKILL)\n"
               "between the two renames at the end can leave one new and one old. Files are\n"
               "named as on the demo's machine: no directory separators in the name itself,\n"
               "and an existing file is matched without regard to case.\n"
               "\n"
               "Your own picture in the intro: the intro reads DORAVIN.SPR and DORAVIN.PAL from\n"
               "the demo's data folder and draws the picture with its upper-left corner at\n"
               "(" << kIntroX << ", " << kIntroY << "), where " << kIntroWidth << " x " << kIntroHeight
            << " pixels fit. Copy the data folder, in the copy run\n"
               "  taluko-sprite to-spr mine.png DORAVIN.SPR DORAVIN.PAL\n"
               "and start the demo on it: taluko --data FOLDER.\n"
               "\n"
               "Exit status: 0 the files were written, 1 a file cannot be read or written, 2 bad\n"
               "usage.\n";
}

int fail(const std::string& message) {
  std::cerr << "taluko-sprite: " << message << "\n";
  return 1;
}

// `path` made absolute for messages, as given where the process's folder is gone.
std::filesystem::path absolute(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path whole = std::filesystem::absolute(path, ec);
  return ec ? std::filesystem::path(path) : whole;
}

int toSpr(const std::string& in, const std::string& spr, const std::string& pal, const std::string& fixedPal,
          bool dither, bool freeBackground, bool fit) {
  spritetool::RgbPicture picture;
  std::string error;
  if (!fileio::readRgbPng(in, fit ? kLargestFitted : kLargestRead, picture.width, picture.height, picture.rgb, error)) {
    const bool tooLarge = error.find(" pixels, more than ") != std::string::npos;
    return fail(error + (tooLarge && !fit ? " (the intro draws at most 420 x 290; --fit scales down)" : ""));
  }
  const int readWidth = picture.width, readHeight = picture.height;
  if (fit) picture = spritetool::fittedDown(picture, kIntroWidth, kIntroHeight);
  if (picture.width > kIntroWidth || picture.height > kIntroHeight) {
    return fail(in + ": " + std::to_string(picture.width) + " x " + std::to_string(picture.height) +
                " pixels: the intro draws its picture at (" + std::to_string(kIntroX) + ", " + std::to_string(kIntroY) +
                "), where at most " + std::to_string(kIntroWidth) + " x " + std::to_string(kIntroHeight) +
                " pixels fit (--fit scales it down)");
  }
  if (!spritetool::fitsBlockFile(picture.width, picture.height)) {
    return fail(in + ": " + std::to_string(picture.width) + " x " + std::to_string(picture.height) +
                " pixels do not fit a memory-image file (at most 640 x 480, and ceil(width / 8) x height at most "
                "16381: a full-width picture up to 204 rows)");
  }
  std::optional<spritetool::Palette> fixed;
  if (!fixedPal.empty()) fixed = spritetool::readPaletteFile(fileio::matchingName(fixedPal));
  const spritetool::SixteenColours image = spritetool::toSixteenColours(picture, dither, fixed, freeBackground);
  spritetool::writeSpriteFiles(image, absolute(fileio::matchingName(spr)), absolute(fileio::matchingName(pal)));

  std::cout << in << ": ";
  if (picture.width != readWidth || picture.height != readHeight) {
    std::cout << readWidth << " x " << readHeight << " pixels fitted to ";
  }
  std::cout << picture.width << " x " << picture.height << " pixels, " << image.sourceColours
            << (image.sourceColours == 1 ? " colour" : " colours");
  if (fixed) {
    std::cout << (image.reduced ? " fitted to the entries of " : " all entries of ") << fixedPal
              << (image.reduced ? (dither ? " with dithering\n" : " without dithering\n") : "\n");
  } else {
    // With a black background entry 0 is black whether or not the picture
    // has black: the picture's colours are counted apart from it.
    const char* black = freeBackground ? "" : ", entry 0 black";
    if (image.reduced) {
      std::set<uint8_t> taken(image.pixels.begin(), image.pixels.end());
      if (!freeBackground) taken.erase(0);
      std::cout << " reduced to " << taken.size() << (dither ? " with dithering" : " without dithering") << black
                << "\n";
    } else {
      const int first = image.usedEntries - image.sourceColours, last = image.usedEntries - 1;
      std::cout << " kept exactly as "
                << (first == last ? "entry " + std::to_string(first)
                                  : "entries " + std::to_string(first) + ".." + std::to_string(last))
                << (first == 0 && last == 0 ? "" : black) << "\n";
    }
  }
  return 0;
}

int fromSpr(const std::string& sprName, const std::string& palName, const std::string& out) {
  const std::string spr = fileio::matchingName(sprName), pal = fileio::matchingName(palName);
  // Both inputs looked at first, so every one that cannot be read is named.
  bool readable = true;
  for (const std::string& input : {spr, pal}) {
    fileio::InputFile file;
    if (!file.open(input)) {
      fail(file.error());
      readable = false;
    }
  }
  if (!readable) return 1;
  const fileio::IndexedImage image = spritetool::readSpriteFiles(absolute(spr), absolute(pal));
  if (std::string error; !fileio::writeIndexedPng(out, image, error)) return fail(error);
  std::cout << out << ": " << image.width << " x " << image.height << " pixels\n";
  return 0;
}

// The whole program; bad usage is thrown as cli::UsageError.
int start(int argc, char** argv) {
  std::vector<std::string> args;
  bool dither = true, freeBackground = false, fit = false;
  std::string fixedPal;
  cli::Arguments arguments(argc, argv);
  while (arguments.next()) {
    if (arguments.flag("--help", "-h")) {
      printHelp();
      return 0;
    } else if (arguments.flag("--version")) {
      return cli::printVersion("taluko-sprite");
    } else if (arguments.flag("--no-dither")) {
      dither = false;
    } else if (arguments.flag("--free-background")) {
      freeBackground = true;
    } else if (arguments.flag("--fit")) {
      fit = true;
    } else if (auto v = arguments.value("--palette")) {
      fixedPal = *v;
    } else if (auto operand = arguments.operand()) {
      args.push_back(*operand);
    } else {
      arguments.unknown();
    }
  }
  if (args.empty()) throw cli::UsageError("say to-spr or from-spr");
  try {
    if (args[0] == "to-spr") {
      if (args.size() != 4) throw cli::UsageError("to-spr takes IN.png OUT.SPR OUT.PAL");
      if (freeBackground && !fixedPal.empty()) {
        throw cli::UsageError("--palette gives entry 0 itself", "leave out --free-background");
      }
      if (fileio::samePlace(fileio::matchingName(args[2]), fileio::matchingName(args[3]))) {
        throw cli::UsageError("OUT.SPR and OUT.PAL are one file: " + args[3]);
      }
      return toSpr(args[1], args[2], args[3], fixedPal, dither, freeBackground, fit);
    }
    if (args[0] == "from-spr") {
      if (args.size() != 4) throw cli::UsageError("from-spr takes IN.SPR IN.PAL OUT.png");
      if (!dither || !fixedPal.empty() || freeBackground || fit) {
        throw cli::UsageError("--no-dither, --palette, --free-background and --fit belong to to-spr");
      }
      return fromSpr(args[1], args[2], args[3]);
    }
  } catch (const cli::UsageError&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw;  // said by cli::run
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  throw cli::UsageError("unknown command " + args[0]);
}

}  // namespace

int main(int argc, char** argv) {
  return cli::run("taluko-sprite", [&] { return start(argc, argv); });
}
