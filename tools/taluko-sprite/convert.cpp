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

#include "platform/host.h"
#include "platform/platform.h"
#include "sprite/sprite.h"

namespace spritetool {
namespace {

constexpr int kEntries = 16;
constexpr int kLargestBlockRowBytes = 16381;  // keeps saveBlockFile's array within 32767 elements
constexpr int kMeansRounds = 12;

// ---- Colour spaces -----------------------------------------------------------

struct Lab {
  double l = 0, a = 0, b = 0;
};

Lab operator+(Lab x, Lab y) { return {x.l + y.l, x.a + y.a, x.b + y.b}; }
Lab operator-(Lab x, Lab y) { return {x.l - y.l, x.a - y.a, x.b - y.b}; }
Lab operator*(Lab x, double k) { return {x.l * k, x.a * k, x.b * k}; }

double distance2(Lab x, Lab y) {
  const Lab d = x - y;
  return d.l * d.l + d.a * d.a + d.b * d.b;
}

double axis(const Lab& c, int k) { return k == 0 ? c.l : k == 1 ? c.a : c.b; }

double toLinear(double v) {
  v /= 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double fromLinear(double v) {
  v = std::clamp(v, 0.0, 1.0);
  return 255.0 * (v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055);
}

struct Linear {
  double r = 0, g = 0, b = 0;
};

Linear operator+(Linear x, Linear y) { return {x.r + y.r, x.g + y.g, x.b + y.b}; }
Linear operator-(Linear x, Linear y) { return {x.r - y.r, x.g - y.g, x.b - y.b}; }
Linear operator*(Linear x, double k) { return {x.r * k, x.g * k, x.b * k}; }

Linear linear(double red, double green, double blue) { return {toLinear(red), toLinear(green), toLinear(blue)}; }

Lab oklab(Linear c) {
  const double r = c.r, g = c.g, b = c.b;
  const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
  const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
  const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
  return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
          1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
          0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

// Oklab of an 8-bit sRGB colour.
Lab oklab(double red, double green, double blue) { return oklab(linear(red, green, blue)); }

double cube(double v) { return v * v * v; }

// 8-bit sRGB (unrounded) of an Oklab colour.
std::array<double, 3> srgb(Lab c) {
  const double l = cube(c.l + 0.3963377774 * c.a + 0.2158037573 * c.b);
  const double m = cube(c.l - 0.1055613458 * c.a - 0.0638541728 * c.b);
  const double s = cube(c.l - 0.0894841775 * c.a - 1.2914855480 * c.b);
  return {fromLinear(4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s),
          fromLinear(-1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s),
          fromLinear(-0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s)};
}

Linear linearOfDac(platform::DacColour c) {
  return linear(platform::dacTo8Bit(c.red), platform::dacTo8Bit(c.green), platform::dacTo8Bit(c.blue));
}

Lab oklabOfDac(platform::DacColour c) { return oklab(linearOfDac(c)); }

uint32_t packed(platform::DacColour c) { return uint32_t{c.red} << 12 | uint32_t{c.green} << 6 | c.blue; }

// The DAC colour nearest to `c` among the grid points around it.
platform::DacColour nearestDacColour(Lab c) {
  const std::array<double, 3> v = srgb(c);
  platform::DacColour best{0, 0, 0};
  double bestDistance = INFINITY;
  for (int corner = 0; corner < 8; ++corner) {
    uint8_t component[3];
    for (int k = 0; k < 3; ++k) {
      const double six = std::floor(v[k] * 63 / 255) + ((corner >> k) & 1);
      component[k] = static_cast<uint8_t>(std::clamp(six, 0.0, 63.0));
    }
    const platform::DacColour candidate{component[0], component[1], component[2]};
    const double d = distance2(oklabOfDac(candidate), c);
    if (d < bestDistance || (d == bestDistance && packed(candidate) < packed(best))) {
      bestDistance = d;
      best = candidate;
    }
  }
  return best;
}

// ---- Reduction to 16 colours ---------------------------------------------------

struct Weighted {
  Lab colour;
  double weight;
  uint32_t key;  // the 8-bit colour, to order ties the same way every time
};

Lab meanOf(std::vector<Weighted>::const_iterator first, std::vector<Weighted>::const_iterator last) {
  Lab sum;
  double weight = 0;
  for (auto it = first; it != last; ++it) {
    sum = sum + it->colour * it->weight;
    weight += it->weight;
  }
  return sum * (1 / weight);
}

double spreadOf(std::vector<Weighted>::const_iterator first, std::vector<Weighted>::const_iterator last, Lab mean,
                int k) {
  double spread = 0;
  for (auto it = first; it != last; ++it) {
    const double d = axis(it->colour, k) - axis(mean, k);
    spread += it->weight * d * d;
  }
  return spread;
}

// Median cut: the box with the largest weighted spread is cut across its
// widest axis at its weighted median, until there are 16 boxes.
std::vector<Lab> medianCut(std::vector<Weighted>& colours) {
  struct Box {
    size_t first, last;
  };
  std::vector<Box> boxes = {{0, colours.size()}};
  while (boxes.size() < kEntries) {
    int chosen = -1;
    int chosenAxis = 0;
    double largest = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
      if (boxes[i].last - boxes[i].first < 2) continue;
      auto first = colours.cbegin() + static_cast<std::ptrdiff_t>(boxes[i].first);
      auto last = colours.cbegin() + static_cast<std::ptrdiff_t>(boxes[i].last);
      const Lab mean = meanOf(first, last);
      for (int k = 0; k < 3; ++k) {
        const double spread = spreadOf(first, last, mean, k);
        if (spread > largest) {
          largest = spread;
          chosen = static_cast<int>(i);
          chosenAxis = k;
        }
      }
    }
    if (chosen < 0) break;
    Box& box = boxes[static_cast<size_t>(chosen)];
    auto first = colours.begin() + static_cast<std::ptrdiff_t>(box.first);
    auto last = colours.begin() + static_cast<std::ptrdiff_t>(box.last);
    std::sort(first, last, [chosenAxis](const Weighted& x, const Weighted& y) {
      const double ax = axis(x.colour, chosenAxis), ay = axis(y.colour, chosenAxis);
      return ax != ay ? ax < ay : x.key < y.key;
    });
    double total = 0;
    for (auto it = first; it != last; ++it) total += it->weight;
    double running = 0;
    size_t cut = box.first;
    while (cut < box.last - 1 && running + colours[cut].weight <= total / 2) running += colours[cut++].weight;
    if (cut == box.first) cut = box.first + 1;
    const Box upper{cut, box.last};
    box.last = cut;
    boxes.push_back(upper);
  }
  std::vector<Lab> centres;
  for (const Box& box : boxes) {
    centres.push_back(meanOf(colours.cbegin() + static_cast<std::ptrdiff_t>(box.first),
                             colours.cbegin() + static_cast<std::ptrdiff_t>(box.last)));
  }
  return centres;
}

size_t nearest(const std::vector<Lab>& centres, Lab c) {
  size_t best = 0;
  double bestDistance = INFINITY;
  for (size_t i = 0; i < centres.size(); ++i) {
    const double d = distance2(centres[i], c);
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

// Lloyd's rounds from the median cut's centres; a centre left without
// colours stays where it was.
void refine(const std::vector<Weighted>& colours, std::vector<Lab>& centres) {
  for (int round = 0; round < kMeansRounds; ++round) {
    std::vector<Lab> sums(centres.size());
    std::vector<double> weights(centres.size(), 0);
    for (const Weighted& c : colours) {
      const size_t i = nearest(centres, c.colour);
      sums[i] = sums[i] + c.colour * c.weight;
      weights[i] += c.weight;
    }
    for (size_t i = 0; i < centres.size(); ++i) {
      if (weights[i] > 0) centres[i] = sums[i] * (1 / weights[i]);
    }
  }
}

// Sixteen entries (or fewer) for the picture, dark to light.
std::vector<platform::DacColour> choosePalette(const RgbPicture& picture) {
  std::map<uint32_t, double> counts;
  const size_t pixels = static_cast<size_t>(picture.width) * picture.height;
  for (size_t p = 0; p < pixels; ++p) {
    const uint8_t* v = &picture.rgb[3 * p];
    counts[uint32_t{v[0]} << 16 | uint32_t{v[1]} << 8 | v[2]] += 1;
  }
  std::vector<Weighted> colours;
  colours.reserve(counts.size());
  for (const auto& [key, count] : counts) {
    colours.push_back({oklab(key >> 16, (key >> 8) & 0xFF, key & 0xFF), count, key});
  }
  std::vector<Lab> centres = medianCut(colours);
  refine(colours, centres);

  std::vector<platform::DacColour> entries;
  for (const Lab& c : centres) entries.push_back(nearestDacColour(c));
  std::sort(entries.begin(), entries.end(), [](platform::DacColour x, platform::DacColour y) {
    const double lx = oklabOfDac(x).l, ly = oklabOfDac(y).l;
    return lx != ly ? lx < ly : packed(x) < packed(y);
  });
  entries.erase(std::unique(entries.begin(), entries.end(),
                            [](platform::DacColour x, platform::DacColour y) { return packed(x) == packed(y); }),
                entries.end());
  return entries;
}

// Each pixel takes one of `entries`, which become the palette.
void mapToPalette(const RgbPicture& picture, const std::vector<platform::DacColour>& entries, bool dither,
                  SixteenColours& out) {
  out.palette = {};
  std::vector<Lab> shown;
  std::vector<Linear> light;
  for (size_t i = 0; i < entries.size(); ++i) {
    out.palette[i] = entries[i];
    shown.push_back(oklabOfDac(entries[i]));
    light.push_back(linearOfDac(entries[i]));
  }
  out.usedEntries = static_cast<int>(entries.size());

  // Floyd-Steinberg, serpentine so the error runs both ways. The entry is
  // the nearest in Oklab; the error is carried in linear light, which is
  // what the eye averages over a dithered patch.
  const int w = picture.width;
  std::vector<Linear> errorHere(static_cast<size_t>(w) + 2), errorBelow(static_cast<size_t>(w) + 2);
  auto spread = [](std::vector<Linear>& row, int at, Linear error, double share) {
    row[static_cast<size_t>(at)] = row[static_cast<size_t>(at)] + error * share;
  };
  for (int y = 0; y < picture.height; ++y) {
    std::fill(errorBelow.begin(), errorBelow.end(), Linear{});
    const bool rightward = y % 2 == 0;
    const int step = rightward ? 1 : -1;
    for (int i = 0; i < w; ++i) {
      const int x = rightward ? i : w - 1 - i;
      const size_t p = static_cast<size_t>(y) * w + x;
      const uint8_t* v = &picture.rgb[3 * p];
      Linear wanted = linear(v[0], v[1], v[2]);
      if (dither) {
        wanted = wanted + errorHere[static_cast<size_t>(x + 1)];
        wanted = {std::clamp(wanted.r, 0.0, 1.0), std::clamp(wanted.g, 0.0, 1.0), std::clamp(wanted.b, 0.0, 1.0)};
      }
      const size_t entry = nearest(shown, oklab(wanted));
      out.pixels[p] = static_cast<uint8_t>(entry);
      if (!dither) continue;
      const Linear error = wanted - light[entry];
      spread(errorHere, x + 1 + step, error, 7 / 16.0);
      spread(errorBelow, x + 1 - step, error, 3 / 16.0);
      spread(errorBelow, x + 1, error, 5 / 16.0);
      spread(errorBelow, x + 1 + step, error, 1 / 16.0);
    }
    std::swap(errorHere, errorBelow);
  }
}

// ---- The emulated machine's files ------------------------------------------------

// Runs `work` in `directory`, as the machine's files are names in the
// current directory; platform errors become messages about `file`.
template <typename Work>
void inDirectoryOf(const std::filesystem::path& file, Work work) {
  const std::filesystem::path previous = std::filesystem::current_path();
  const std::filesystem::path directory = file.parent_path();
  std::error_code ec;
  if (!directory.empty() && !std::filesystem::is_directory(directory, ec)) {
    throw std::runtime_error(file.string() + ": there is no directory " + directory.string());
  }
  if (!directory.empty()) std::filesystem::current_path(directory);
  try {
    work(file.filename().string());
  } catch (const platform::RuntimeError& e) {
    std::filesystem::current_path(previous);
    throw std::runtime_error(file.string() + ": " + e.what());
  }
  std::filesystem::current_path(previous);
}

std::string readWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path.string() + ": cannot be read");
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

bool fitsBlockFile(int width, int height) {
  return width >= 1 && height >= 1 && width <= platform::kScreenWidth && height <= platform::kScreenHeight &&
         (width + 7) / 8 * height <= kLargestBlockRowBytes;
}

uint8_t dacComponent(uint8_t v) { return static_cast<uint8_t>(platform::roundHalfEven(v * 63 / 255.0)); }

SixteenColours toSixteenColours(const RgbPicture& picture, bool dither, const std::optional<Palette>& fixed) {
  SixteenColours out;
  out.width = picture.width;
  out.height = picture.height;
  const size_t pixels = static_cast<size_t>(picture.width) * picture.height;
  out.pixels.assign(pixels, 0);

  std::map<uint32_t, uint8_t> entryOf;  // the DAC colours met, or those of the fixed palette
  if (fixed) {
    for (int i = kEntries - 1; i >= 0; --i) entryOf[packed((*fixed)[static_cast<size_t>(i)])] = static_cast<uint8_t>(i);
    out.palette = *fixed;
  }
  std::set<uint32_t> seen;
  bool allFound = true;
  for (size_t p = 0; p < pixels; ++p) {
    const platform::DacColour c{dacComponent(picture.rgb[3 * p]), dacComponent(picture.rgb[3 * p + 1]),
                                dacComponent(picture.rgb[3 * p + 2])};
    if (seen.insert(packed(c)).second && !fixed && entryOf.size() < kEntries) {
      out.palette[entryOf.size()] = c;
      entryOf.emplace(packed(c), static_cast<uint8_t>(entryOf.size()));
    }
    auto found = entryOf.find(packed(c));
    if (found != entryOf.end()) {
      out.pixels[p] = found->second;
    } else {
      allFound = false;
    }
  }
  out.sourceColours = static_cast<int>(seen.size());
  out.usedEntries = fixed ? kEntries : static_cast<int>(entryOf.size());
  if (!allFound) {
    out.reduced = true;
    mapToPalette(picture, fixed ? std::vector<platform::DacColour>(fixed->begin(), fixed->end()) : choosePalette(picture),
                 dither, out);
  }
  return out;
}

Palette readPaletteFile(const std::filesystem::path& pal) {
  std::vector<int16_t> numbers;
  try {
    numbers = platform::readNumbers(readWholeFile(pal), 48);
  } catch (const platform::RuntimeError& e) {
    throw std::runtime_error(pal.string() + ": " + e.what() + " (a palette file holds 48 numbers)");
  }
  Palette palette{};
  for (int entry = 0; entry < kEntries; ++entry) {
    uint8_t component[3];
    for (int k = 0; k < 3; ++k) {
      const int16_t v = numbers[static_cast<size_t>(3 * entry + k)];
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
  if (!fitsBlockFile(image.width, image.height)) {
    throw std::runtime_error("a picture of " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                             " pixels does not fit a memory-image file (at most 640 x 480, and ceil(width / 8) x "
                             "height at most 16381: a full-width picture up to 204 rows)");
  }
  platform::resetMachine();
  platform::setScreenMode(12);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      platform::setPixel(static_cast<int16_t>(x), static_cast<int16_t>(y),
                         image.pixels[static_cast<size_t>(y) * image.width + x]);
    }
  }
  inDirectoryOf(spr, [&](const std::string& name) {
    sprite::saveBlockFile(0, 0, static_cast<int16_t>(image.width - 1), static_cast<int16_t>(image.height - 1), name);
  });

  std::string text;
  for (const platform::DacColour& c : image.palette) {
    text += std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue) + "\r\n";
  }
  std::ofstream out(pal, std::ios::binary);
  out << text;
  out.close();
  if (!out) throw std::runtime_error(pal.string() + ": cannot be written");
}

platform::IndexedImage readSpriteFiles(const std::filesystem::path& spr, const std::filesystem::path& pal) {
  platform::IndexedImage image;
  for (const platform::DacColour& c : readPaletteFile(pal)) {
    image.palette.push_back({platform::dacTo8Bit(c.red), platform::dacTo8Bit(c.green), platform::dacTo8Bit(c.blue)});
  }

  const std::string bytes = readWholeFile(spr);
  if (bytes.size() < 11) throw std::runtime_error(spr.string() + ": too short for a memory-image file with a block");
  auto word = [&](size_t at) { return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8; };
  image.width = word(7);
  image.height = word(9);
  if (image.width < 1 || image.height < 1 || image.width > platform::kScreenWidth ||
      image.height > platform::kScreenHeight) {
    throw std::runtime_error(spr.string() + ": its block claims " + std::to_string(image.width) + " x " +
                             std::to_string(image.height) + " pixels; only blocks that fit the 640 x 480 screen draw");
  }
  platform::resetMachine();
  platform::setScreenMode(12);
  inDirectoryOf(spr, [](const std::string& name) { sprite::showBlockFile(0, 0, name, 1); });
  image.pixels.reserve(static_cast<size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      image.pixels.push_back(static_cast<uint8_t>(platform::getPixel(static_cast<int16_t>(x), static_cast<int16_t>(y))));
    }
  }
  return image;
}

}  // namespace spritetool
