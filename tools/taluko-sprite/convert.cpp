// taluko-sprite's conversions (convert.h) between RGB pictures and .SPR and
// .PAL files, through the program's own SPRITE and PALETTE code on the
// emulated PC. Failures throw std::runtime_error with the user's message.
#include "convert.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

#include "fileio/input_file.h"
#include "fileio/whole_file.h"
#include "platform/disk.h"
#include "platform/display.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "reduce/reduce.h"
#include "sprite/sprite.h"

namespace spritetool {
namespace {

// Converts between RGB pictures and the pair of .SPR and .PAL files. On the way out a picture may
// be scaled to fit, is brought to 16 DAC colours, exactly if they suffice and otherwise by the
// reduction, and is drawn on the emulated screen, from which the program's own code saves the
// block. On the way in the block is shown on that screen and read back pixel by pixel. Both
// directions reset the one shared machine and replace its disk, so whatever it held before is
// gone.
constexpr int kEntries = 16;
constexpr int kLargestBlockRowBytes = 16381;  // keeps saveBlockFile's array within 32767 elements

// A single key for the map and the set below, six bits a component: 0, 1, 2 gives 66.
uint32_t packed(platform::DacColour c) { return uint32_t{c.red} << 12 | uint32_t{c.green} << 6 | c.blue; }

// ---- The emulated machine's files ------------------------------------------------

// Runs `work` on the machine with `file` on its disk as an entry holding
// `bytes` (its name, in its folder), and returns the entry's bytes after it;
// platform errors become messages about `file`. Nothing is read from or
// written to the folder.
template <typename Work>
std::string withEntry(const std::filesystem::path& file, std::string bytes, Work work) {
  platform::Disk disk;
  std::string error;
  (void)disk.open(file.has_parent_path() ? file.parent_path().string() : ".", error);  // else the process's, for messages
  const std::string name = file.filename().string();
  disk.put(name, std::move(bytes));
  // The disk is handed over to the machine here; the local one must not be used again, which is
  // why the result is read through machineDisk.
  platform::useDisk(std::move(disk));
  try {
    work(name);
  } catch (const platform::RuntimeError& e) {
    // The machine's own text, and where it says what is wrong, that too, as
    // the runner says it.
    if (!e.detail().empty()) throw std::runtime_error(std::string(e.what()) + ": " + e.detail());
    throw std::runtime_error(file.string() + ": " + e.what());
  }
  return *platform::machineDisk().entry(name);
}

// A palette file is some 200 bytes, a memory-image file of the whole screen
// some 150 KiB: anything past these is no such file.
constexpr size_t kLargestPaletteFile = 64 * 1024;
constexpr size_t kLargestSpriteFile = 1024 * 1024;

// Turns a failed read, or a file past `limit`, into the exception the callers pass on to the user.
std::string readWholeFile(const std::filesystem::path& path, size_t limit) {
  std::string bytes, error;
  if (!fileio::readInput(path.string(), limit, bytes, error)) throw std::runtime_error(error);
  return bytes;
}

}  // namespace

// A row takes whole bytes, eight pixels to each: 640 x 204 gives 80 * 204 = 16320 and fits, 205
// rows give 16400 and do not. The screen limits are tested first, so the product stays small.
bool fitsBlockFile(int width, int height) {
  return width >= 1 && height >= 1 && width <= platform::kScreenWidth && height <= platform::kScreenHeight &&
         (width + 7) / 8 * height <= kLargestBlockRowBytes;
}

RgbPicture fittedDown(const RgbPicture& picture, int width, int height) {
  // The smaller ratio keeps the shape, and the 1.0 prevents enlarging: 1000 x 500 into 640 x 480
  // gives 0.64, so 640 x 320.
  const double scale = std::min({1.0, static_cast<double>(width) / picture.width, static_cast<double>(height) / picture.height});
  if (scale >= 1.0) return picture;
  RgbPicture out;
  // A very flat or narrow picture could round to 0: 2000 x 1 into 640 wide has a height of 0.32,
  // which is raised to 1.
  out.width = std::clamp(static_cast<int>(std::lround(picture.width * scale)), 1, width);
  out.height = std::clamp(static_cast<int>(std::lround(picture.height * scale)), 1, height);
  out.rgb.assign(static_cast<size_t>(out.width) * out.height * 3, 0);
  // Each pixel the mean of the source pixels it covers.
  for (int y = 0; y < out.height; ++y) {
    // Each range ends where the next begins, so no source row is skipped or counted twice: 5 rows
    // into 2 give rows 0 and 1, then 2 to 4. The products are taken in 64 bits, and max keeps at
    // least one row in the range.
    const int y0 = static_cast<int>(static_cast<int64_t>(y) * picture.height / out.height);
    const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<int64_t>(y + 1) * picture.height / out.height));
    for (int x = 0; x < out.width; ++x) {
      const int x0 = static_cast<int>(static_cast<int64_t>(x) * picture.width / out.width);
      const int x1 = std::max(x0 + 1, static_cast<int>(static_cast<int64_t>(x + 1) * picture.width / out.width));
      uint64_t sum[3] = {0, 0, 0};
      for (int sy = y0; sy < y1; ++sy) {
        const uint8_t* row = picture.rgb.data() + (static_cast<size_t>(sy) * picture.width + x0) * 3;
        for (int sx = x0; sx < x1; ++sx, row += 3) {
          for (int k = 0; k < 3; ++k) sum[k] += row[k];
        }
      }
      const uint64_t count = static_cast<uint64_t>(y1 - y0) * (x1 - x0);
      for (int k = 0; k < 3; ++k) {
        // Half the count is added so that the division rounds to nearest: a sum of 7 over 2 pixels
        // gives 4, not 3.
        out.rgb[(static_cast<size_t>(y) * out.width + x) * 3 + k] = static_cast<uint8_t>((sum[k] + count / 2) / count);
      }
    }
  }
  return out;
}

// 255 becomes 63, and 128 lies at 31.62 and becomes 32.
uint8_t dacComponent(uint8_t v) { return static_cast<uint8_t>(platform::roundHalfEven(v * 63 / 255.0)); }

// One pass gathers the distinct DAC colours and maps the pixels as it goes. If a single pixel
// finds no entry, that palette and those pixels are replaced as a whole by the reduction's, which
// starts again from the 8-bit components rather than the rounded DAC ones.
SixteenColours toSixteenColours(const RgbPicture& picture, bool dither, const std::optional<Palette>& fixed,
                                bool freeBackground) {
  SixteenColours out;
  out.width = picture.width;
  out.height = picture.height;
  const size_t pixels = static_cast<size_t>(picture.width) * picture.height;
  out.pixels.assign(pixels, 0);

  std::map<uint32_t, uint8_t> entryOf;  // the DAC colours met, or those of the fixed palette
  if (fixed) {
    // Runs from the last entry down, so that among equal entries the lowest index is written last
    // and stays.
    for (int i = kEntries - 1; i >= 0; --i) entryOf[packed((*fixed)[static_cast<size_t>(i)])] = static_cast<uint8_t>(i);
    out.palette = *fixed;
  }
  const bool blackBackground = !fixed && !freeBackground;
  // Takes up entry 0 before any pixel is read: the first other colour finds a size of 1 and
  // becomes entry 1.
  if (blackBackground) entryOf.emplace(packed(platform::DacColour{0, 0, 0}), 0);  // the palette starts all black
  std::set<uint32_t> seen;
  bool allFound = true;
  for (size_t p = 0; p < pixels; ++p) {
    const platform::DacColour c{dacComponent(picture.rgb[3 * p]), dacComponent(picture.rgb[3 * p + 1]),
                                dacComponent(picture.rgb[3 * p + 2])};
    // The insertion must stand first in the condition, since it also counts the colours when the
    // palette is fixed or already full.
    if (seen.insert(packed(c)).second && !fixed && entryOf.count(packed(c)) == 0 && entryOf.size() < kEntries) {
      out.palette[entryOf.size()] = c;
      // The size is taken before the new key goes in, so it names the same slot as the line above.
      entryOf.emplace(packed(c), static_cast<uint8_t>(entryOf.size()));
    }
    auto found = entryOf.find(packed(c));
    if (found != entryOf.end()) {
      out.pixels[p] = found->second;
    } else {
      // The loop goes on after a miss, because `seen` must still collect the rest for
      // sourceColours.
      allFound = false;
    }
  }
  out.sourceColours = static_cast<int>(seen.size());
  // A fixed palette counts in full, and a black background counts as an entry even if the picture
  // has no black.
  out.usedEntries = fixed ? kEntries : static_cast<int>(entryOf.size());
  if (!allFound) {
    out.reduced = true;
    std::vector<reduce::Colour> colours(pixels);
    for (size_t p = 0; p < pixels; ++p) {
      colours[p] = {picture.rgb[3 * p] / 255.0, picture.rgb[3 * p + 1] / 255.0, picture.rgb[3 * p + 2] / 255.0};
    }
    reduce::Settings settings;
    settings.dither = dither;
    // With all 16 entries held the reduction chooses none and only maps the pixels.
    if (fixed) std::copy(fixed->begin(), fixed->end(), settings.held.begin());
    if (blackBackground) {
      // Holding black here matches the exact path, where entry 0 is black too; the flag keeps
      // dithering from scattering it over a picture in which no pixel is nearest to it.
      settings.held[0] = platform::DacColour{0, 0, 0};
      settings.entryZeroOnlyWhereNearest = true;
    }
    const reduce::Reduction reduction = reduce::reduceToSixteen(colours, picture.width, picture.height, settings);
    out.palette = reduction.palette;
    out.pixels = reduction.pixels;
    // May be below 16, since the reduction drops chosen colours that coincide.
    out.usedEntries = static_cast<int>(std::count(reduction.inUse.begin(), reduction.inUse.end(), true));
  }
  return out;
}

// Reads the numbers through the machine's own reader, then checks each one, so a Palette from here
// has all components in 0..63.
Palette readPaletteFile(const std::filesystem::path& pal) {
  std::vector<int16_t> numbers;
  try {
    numbers = platform::readNumbers(readWholeFile(pal, kLargestPaletteFile), 48);
  } catch (const platform::RuntimeError& e) {
    throw std::runtime_error(pal.string() + ": " + e.what() + " (a palette file holds 48 numbers)");
  }
  Palette palette{};
  for (int entry = 0; entry < kEntries; ++entry) {
    uint8_t component[3];
    for (int k = 0; k < 3; ++k) {
      // Three numbers an entry, red first: entry 5 takes numbers 15, 16 and 17.
      const int16_t v = numbers[static_cast<size_t>(3 * entry + k)];
      // Tested while still signed; after the cast to 8 bits, -1 would be 255 and 256 would be 0.
      if (v < 0 || v > 63) {
        throw std::runtime_error(pal.string() + ": entry " + std::to_string(entry) + " has the intensity " +
                                 std::to_string(v) + " (the DAC takes 0..63)");
      }
      component[k] = static_cast<uint8_t>(v);
    }
    palette[static_cast<size_t>(entry)] = {component[0], component[1], component[2]};
  }
  return palette;
}

void writeSpriteFiles(const SixteenColours& image, const std::filesystem::path& spr, const std::filesystem::path& pal) {
  // Refused before the machine is reset or either output is opened.
  if (!fitsBlockFile(image.width, image.height)) {
    throw std::runtime_error("a picture of " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                             " pixels does not fit a memory-image file (at most 640 x 480, and ceil(width / 8) x "
                             "height at most 16381: a full-width picture up to 204 rows)");
  }
  // The block is saved from the screen, so the picture has to be drawn on a fresh one first. Only
  // entry numbers are drawn; the colours go into the palette file alone.
  platform::resetMachine();
  platform::setScreenMode(12);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      platform::setPixel(static_cast<int16_t>(x), static_cast<int16_t>(y),
                         image.pixels[static_cast<size_t>(y) * image.width + x]);
    }
  }
  // Both outputs opened first, so one that cannot be made is named as it
  // was given; the machine writes the block into an entry of its disk, and
  // both files are then written in full and put in place together.
  fileio::OutputFile sprOut(spr.string());
  fileio::OutputFile palOut(pal.string());
  for (const fileio::OutputFile* out : {&sprOut, &palOut}) {
    if (!out->ok()) throw std::runtime_error(out->error());
  }
  const std::string drawn = withEntry(spr, "", [&](const std::string& name) {
    // The corners are inclusive, hence the - 1: a picture 320 wide runs from 0 to 319.
    sprite::saveBlockFile(0, 0, static_cast<int16_t>(image.width - 1), static_cast<int16_t>(image.height - 1), name);
  });

  std::string text;
  for (const platform::DacColour& c : image.palette) {
    text += std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue) + "\r\n";
  }
  // The block already exists in memory at this point, so a failure of the machine has thrown
  // before anything is written to either output.
  sprOut.write(drawn);
  palOut.write(text);
  if (!fileio::commitTogether(sprOut, palOut)) {
    // The commit covers both files, so the message comes from whichever one failed, the .SPR being
    // asked first.
    throw std::runtime_error(!sprOut.ok() ? sprOut.error() : palOut.error());
  }
}

fileio::IndexedImage readSpriteFiles(const std::filesystem::path& spr, const std::filesystem::path& pal) {
  fileio::IndexedImage image;
  for (const platform::DacColour& c : readPaletteFile(pal)) {
    // The image carries 8-bit colours, so the DAC components are widened here; the pixels below
    // stay entry numbers into this palette.
    image.palette.push_back({platform::dacTo8Bit(c.red), platform::dacTo8Bit(c.green), platform::dacTo8Bit(c.blue)});
  }

  const std::string bytes = readWholeFile(spr, kLargestSpriteFile);
  // The two words read below take bytes 7 to 10, so 11 bytes are the least that can be read.
  if (bytes.size() < 11) throw std::runtime_error(spr.string() + ": too short for a memory-image file with a block");
  // Low byte first: 64 then 1 gives 320. The casts keep a byte of 128 or more from turning
  // negative where char is signed.
  auto word = [&](size_t at) { return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8; };
  image.width = word(7);
  image.height = word(9);
  // Must come before the drawing: the loops below read this many pixels back from the screen, and
  // a larger block would reach past its edges.
  if (image.width < 1 || image.height < 1 || image.width > platform::kScreenWidth ||
      image.height > platform::kScreenHeight) {
    throw std::runtime_error(spr.string() + ": its block claims " + std::to_string(image.width) + " x " +
                             std::to_string(image.height) + " pixels; only blocks that fit the 640 x 480 screen draw");
  }
  platform::resetMachine();
  platform::setScreenMode(12);
  // Drawn at the top left corner of the fresh screen, so that screen and image coordinates agree
  // when the pixels are read back. The entry's bytes that withEntry returns are not needed here.
  withEntry(spr, bytes, [](const std::string& name) { sprite::showBlockFile(0, 0, name, 1); });
  image.pixels.reserve(static_cast<size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      image.pixels.push_back(static_cast<uint8_t>(platform::getPixel(static_cast<int16_t>(x), static_cast<int16_t>(y))));
    }
  }
  return image;
}

}  // namespace spritetool
