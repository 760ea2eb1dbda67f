// The tools' reduction to 16 DAC colours (reduce.h): median cut, k-means
// and dithering in Oklab and linear light. Deterministic; any picture,
// however small, gives a result.
#include "reduce/reduce.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <tuple>

#include "platform/display.h"

namespace reduce {
namespace {

// Turns a picture of any number of colours into at most 16 DAC entries and one entry number per
// pixel. Colours go from gamma space to linear light and on to Oklab, where all distances are
// measured; linear light is kept for the dithering error. The entries are chosen first: equal
// colours are counted, split into boxes, refined as centres and snapped to the DAC grid. Only when
// the palette and its in-use flags are complete are the pixels mapped. Each sort and each tie has
// a fixed order, because the result must depend on the arguments alone.
constexpr int kEntries = 16;
// Bounds the rounds in refine, which stops here even if some colours are still changing centre.
constexpr int kMostRounds = 40;

// ---- Colour spaces -----------------------------------------------------------

struct Lab {
  double l = 0, a = 0, b = 0;
};

Lab operator+(Lab x, Lab y) { return {x.l + y.l, x.a + y.a, x.b + y.b}; }
Lab operator-(Lab x, Lab y) { return {x.l - y.l, x.a - y.a, x.b - y.b}; }
Lab operator*(Lab x, double k) { return {x.l * k, x.a * k, x.b * k}; }

// The square is enough, since distances are only compared with each other and the root would not
// change their order.
double distance2(Lab x, Lab y) {
  const Lab d = x - y;
  return d.l * d.l + d.a * d.a + d.b * d.b;
}

double axis(Lab c, int k) { return k == 0 ? c.l : k == 1 ? c.a : c.b; }

struct Linear {
  double r = 0, g = 0, b = 0;
};

Linear operator+(Linear x, Linear y) { return {x.r + y.r, x.g + y.g, x.b + y.b}; }
Linear operator-(Linear x, Linear y) { return {x.r - y.r, x.g - y.g, x.b - y.b}; }
Linear operator*(Linear x, double k) { return {x.r * k, x.g * k, x.b * k}; }

// The sRGB curve from gamma to linear light: 0.5 becomes about 0.214. The clamp comes first, so
// that pow gets a base within the curve's range.
double toLinear(double v) {
  v = std::clamp(v, 0.0, 1.0);
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// Inverse of toLinear. The clamp pulls a colour outside the gamut to its edge, so display gives
// components within 0..1.
double fromLinear(double v) {
  v = std::clamp(v, 0.0, 1.0);
  return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

Linear linear(Colour c) { return {toLinear(c.red), toLinear(c.green), toLinear(c.blue)}; }

// Oklab's lightness, with the toe that brings its darkest steps to the size
// the eye sees on a display: below L = 0.1 plain Oklab spreads the near
// blacks as far apart as the mid-tones.
constexpr double kToe1 = 0.206, kToe2 = 0.03, kToe3 = (1 + kToe1) / (1 + kToe2);

// Leaves the ends in place, 0 to 0 and 1 to 1, and presses the dark end together: 0.1 becomes
// about 0.03. It is the positive root of a quadratic, which untoe solves the other way round.
double toe(double l) {
  const double t = kToe3 * l - kToe1;
  return 0.5 * (t + std::sqrt(t * t + 4 * kToe2 * kToe3 * l));
}

// Exact inverse of toe; the two must change together, or display would no longer undo oklab.
double untoe(double l) { return (l * l + kToe1 * l) / (kToe3 * (l + kToe2)); }

// Mixes the linear components into three cone responses, takes their cube roots and mixes those
// into lightness and two colour axes. Each row of the first matrix sums to 1, so white gives 1, 1,
// 1 and ends at lightness 1 with both colour axes about 0. Only the lightness goes through the
// toe.
Lab oklab(Linear c) {
  const double l = std::cbrt(0.4122214708 * c.r + 0.5363325363 * c.g + 0.0514459929 * c.b);
  const double m = std::cbrt(0.2119034982 * c.r + 0.6806995451 * c.g + 0.1073969566 * c.b);
  const double s = std::cbrt(0.0883024619 * c.r + 0.2817188376 * c.g + 0.6299787005 * c.b);
  return {toe(0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s),
          1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
          0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

// Multiplied out: pow(v, 3) is not the same bits in every build.
double cube(double v) { return v * v * v; }

// The display colour (unclamped gamma, 0..1 when in gamut) of an Oklab colour.
Colour display(Lab c) {
  // The toe has to come off before the matrix, which expects plain Oklab lightness; a and b never
  // had it.
  const double lightness = untoe(c.l);
  const double l = cube(lightness + 0.3963377774 * c.a + 0.2158037573 * c.b);
  const double m = cube(lightness - 0.1055613458 * c.a - 0.0638541728 * c.b);
  const double s = cube(lightness - 0.0894841775 * c.a - 1.2914855480 * c.b);
  return {fromLinear(4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s),
          fromLinear(-1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s),
          fromLinear(-0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s)};
}

// Goes through the 8-bit value of each DAC component, so that entries are measured on the same
// 0..1 scale as the picture's colours.
Colour colourOfDac(platform::DacColour c) {
  return {platform::dacTo8Bit(c.red) / 255.0, platform::dacTo8Bit(c.green) / 255.0,
          platform::dacTo8Bit(c.blue) / 255.0};
}

Lab oklabOfDac(platform::DacColour c) { return oklab(linear(colourOfDac(c))); }

// Six bits a component, red highest: 63, 0, 1 gives 258049. Different DAC colours give different
// numbers, so this serves both as the test for equality and as the last word in ties.
uint32_t packed(platform::DacColour c) { return uint32_t{c.red} << 12 | uint32_t{c.green} << 6 | c.blue; }

// The DAC colour nearest to `c` in Oklab among the grid points around it.
platform::DacColour nearestDacColour(Lab c) {
  // Rounding each component by itself would give the nearest point in gamma space, which need not
  // be the nearest in Oklab. So the eight corners of the grid cell around the colour are all
  // measured.
  const Colour shown = display(c);
  const double v[3] = {shown.red, shown.green, shown.blue};
  platform::DacColour best{0, 0, 0};
  double bestDistance = INFINITY;
  for (int corner = 0; corner < 8; ++corner) {
    uint8_t component[3];
    for (int k = 0; k < 3; ++k) {
      // Bit k of `corner` picks the lower or upper neighbour of component k: 0.5 lies at 31.5, so
      // 31 and 32 are tried. At 1.0 the upper one would be 64 and is clamped to 63, which only
      // tries the same point twice.
      const double six = std::floor(v[k] * 63) + ((corner >> k) & 1);
      component[k] = static_cast<uint8_t>(std::clamp(six, 0.0, 63.0));
    }
    const platform::DacColour candidate{component[0], component[1], component[2]};
    const double d = distance2(oklabOfDac(candidate), c);
    // The first corner is taken because any distance is below infinity; after that equal distances
    // go to the lower packed number.
    if (d < bestDistance || (d == bestDistance && packed(candidate) < packed(best))) {
      bestDistance = d;
      best = candidate;
    }
  }
  return best;
}

// ---- Choosing the entries ------------------------------------------------------

// One of the picture's colours and the number of pixels that have it; `order`
// is its rank among the colours, so that ties fall the same way every time.
struct Weighted {
  Lab colour;
  double weight;
  size_t order;
};

using Span = std::vector<Weighted>::const_iterator;

// The span must not be empty, as its weight is the divisor. Boxes of the median cut hold at least
// one colour.
Lab meanOf(Span first, Span last) {
  Lab sum;
  double weight = 0;
  for (auto it = first; it != last; ++it) {
    sum = sum + it->colour * it->weight;
    weight += it->weight;
  }
  return sum * (1 / weight);
}

// The sum is not divided by the weight, so a box of many pixels counts for more than a small one
// equally wide. Two colours 0.2 apart with one pixel each give 0.02, with ten pixels each 0.2.
double spreadOf(Span first, Span last, Lab mean, int k) {
  double spread = 0;
  for (auto it = first; it != last; ++it) {
    const double d = axis(it->colour, k) - axis(mean, k);
    spread += it->weight * d * d;
  }
  return spread;
}

std::vector<Weighted> weightedColours(const std::vector<Colour>& colours) {
  // Sorting a copy brings equal colours together, so one pass can count them, and makes the ranks
  // independent of where the pixels stand in the picture.
  std::vector<Colour> sorted = colours;
  auto key = [](const Colour& c) { return std::tie(c.red, c.green, c.blue); };
  std::sort(sorted.begin(), sorted.end(), [&](const Colour& x, const Colour& y) { return key(x) < key(y); });
  std::vector<Weighted> weighted;
  for (size_t i = 0; i < sorted.size(); ++i) {
    if (i > 0 && key(sorted[i]) == key(sorted[i - 1])) {
      weighted.back().weight += 1;
    } else {
      // The size before the push is the new colour's rank: 0 for the first, 1 for the next.
      weighted.push_back({oklab(linear(sorted[i])), 1, weighted.size()});
    }
  }
  return weighted;
}

// Median cut: the box with the largest weighted spread is cut across that
// axis at its weighted median, until there are `count` boxes.
std::vector<Lab> medianCut(std::vector<Weighted>& colours, size_t count) {
  // A half-open range of indices into `colours`. The boxes never overlap and together cover all
  // colours, so sorting within one leaves the others intact.
  struct Box {
    size_t first, last;
  };
  std::vector<Box> boxes = {{0, colours.size()}};
  auto begin = [&](size_t at) { return colours.begin() + static_cast<std::ptrdiff_t>(at); };
  while (boxes.size() < count) {
    int chosen = -1;
    int chosenAxis = 0;
    double largest = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
      // A box of one colour cannot be cut.
      if (boxes[i].last - boxes[i].first < 2) continue;
      const Span first = begin(boxes[i].first), last = begin(boxes[i].last);
      const Lab mean = meanOf(first, last);
      for (int k = 0; k < 3; ++k) {
        const double spread = spreadOf(first, last, mean, k);
        // Strictly larger, so that equal spreads go to the earlier box and then to the lower axis.
        if (spread > largest) {
          largest = spread;
          chosen = static_cast<int>(i);
          chosenAxis = k;
        }
      }
    }
    // No box has any spread left, as when the picture has fewer colours than `count`; the result
    // then has fewer boxes.
    if (chosen < 0) break;
    Box& box = boxes[static_cast<size_t>(chosen)];
    std::sort(begin(box.first), begin(box.last), [chosenAxis](const Weighted& x, const Weighted& y) {
      const double ax = axis(x.colour, chosenAxis), ay = axis(y.colour, chosenAxis);
      return ax != ay ? ax < ay : x.order < y.order;
    });
    double total = 0;
    for (size_t i = box.first; i < box.last; ++i) total += colours[i].weight;
    double running = 0;
    // The cut moves up while the lower part holds no more than half the weight, but leaves at
    // least one colour above it. Weights 1, 1, 2 total 4 and are cut after the second colour.
    size_t cut = box.first;
    while (cut < box.last - 1 && running + colours[cut].weight <= total / 2) running += colours[cut++].weight;
    // When the first colour alone outweighs half, as with weights 5 and 1, the lower part would be
    // empty; it gets that one colour.
    if (cut == box.first) cut = box.first + 1;
    const Box upper{cut, box.last};
    // `box` refers into `boxes`, so it must be shortened before the push, which may move the
    // elements.
    box.last = cut;
    boxes.push_back(upper);
  }
  std::vector<Lab> centres;
  for (const Box& box : boxes) centres.push_back(meanOf(begin(box.first), begin(box.last)));
  return centres;
}

// The lowest index wins among equal distances. An empty list gives 0 as well, so callers must have
// at least one centre.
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

// Lloyd's rounds until no colour changes its centre. The first `fixed`
// centres never move; a centre left without colours stays where it was.
void refine(const std::vector<Weighted>& colours, size_t fixed, std::vector<Lab>& centres) {
  // Starts every colour at an index no centre has, so the first round counts as a change and the
  // centres move at least once.
  std::vector<size_t> owner(colours.size(), centres.size());
  for (int round = 0; round < kMostRounds; ++round) {
    std::vector<Lab> sums(centres.size());
    std::vector<double> weights(centres.size(), 0);
    bool changed = false;
    for (size_t i = 0; i < colours.size(); ++i) {
      // Held centres compete for colours too: those they win no longer pull on the free centres.
      const size_t k = nearest(centres, colours[i].colour);
      changed = changed || k != owner[i];
      owner[i] = k;
      sums[k] = sums[k] + colours[i].colour * colours[i].weight;
      weights[k] += colours[i].weight;
    }
    // With the same owners the means would come out the same, so nothing more can move.
    if (!changed) return;
    for (size_t k = fixed; k < centres.size(); ++k) {
      if (weights[k] > 0) centres[k] = sums[k] * (1 / weights[k]);
    }
  }
}

// The entries not held, for the picture, dark to light and each colour once.
std::vector<platform::DacColour> chooseEntries(const std::vector<Colour>& colours, const Settings& settings) {
  // The held colours go in first, because refine keeps the first `fixed` centres still and the
  // free entries are read from `fixed` on.
  std::vector<Lab> centres;
  std::vector<uint32_t> heldColours;
  for (const std::optional<platform::DacColour>& held : settings.held) {
    if (!held) continue;
    centres.push_back(oklabOfDac(*held));
    heldColours.push_back(packed(*held));
  }
  const size_t fixed = centres.size();
  if (fixed == kEntries || colours.empty()) return {};

  // Each held entry takes the place of the box nearest to it, while there
  // are more boxes than free entries: the colours it stands for need no
  // entry of their own.
  std::vector<Weighted> weighted = weightedColours(colours);
  std::vector<Lab> boxes = medianCut(weighted, kEntries);
  // With one entry held, 16 boxes become 15; a picture of only 5 boxes keeps them all, since 15
  // entries are free. Afterwards the boxes never outnumber the free entries.
  for (size_t h = 0; h < fixed && boxes.size() > kEntries - fixed; ++h) {
    boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(nearest(boxes, centres[h])));
  }
  centres.insert(centres.end(), boxes.begin(), boxes.end());
  refine(weighted, fixed, centres);

  std::vector<platform::DacColour> entries;
  for (size_t k = fixed; k < centres.size(); ++k) entries.push_back(nearestDacColour(centres[k]));
  std::sort(entries.begin(), entries.end(), [](platform::DacColour x, platform::DacColour y) {
    const double lx = oklabOfDac(x).l, ly = oklabOfDac(y).l;
    return lx != ly ? lx < ly : packed(x) < packed(y);
  });
  // unique drops only neighbours; the sort has put equal colours side by side.
  entries.erase(std::unique(entries.begin(), entries.end(),
                            [](platform::DacColour x, platform::DacColour y) { return packed(x) == packed(y); }),
                entries.end());
  // Snapping to the grid can land a free centre on a held colour, which would waste an entry.
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [&](platform::DacColour c) {
                                 return std::find(heldColours.begin(), heldColours.end(), packed(c)) !=
                                        heldColours.end();
                               }),
                entries.end());
  return entries;
}

// ---- Mapping the pixels ----------------------------------------------------------

void mapPixels(const std::vector<Colour>& colours, int width, int height, const Settings& settings,
               Reduction& out) {
  // Three lists in step: position k is the same entry as its number, its Oklab colour and its
  // linear light. Entries not in use are left out, so that no pixel can take them.
  std::vector<uint8_t> entryOf;
  std::vector<Lab> shown;
  std::vector<Linear> light;
  for (int k = 0; k < kEntries; ++k) {
    if (!out.inUse[static_cast<size_t>(k)]) continue;
    entryOf.push_back(static_cast<uint8_t>(k));
    shown.push_back(oklabOfDac(out.palette[static_cast<size_t>(k)]));
    light.push_back(linear(colourOfDac(out.palette[static_cast<size_t>(k)])));
  }
  out.pixels.assign(colours.size(), 0);
  if (shown.empty()) return;
  // Black left in the list could be picked once the carried error darkens a pixel. The test uses
  // the colours without error, and the size check makes sure that an entry remains after the
  // removal.
  if (settings.dither && settings.entryZeroOnlyWhereNearest && entryOf.size() > 1 && entryOf.front() == 0) {
    const bool nearestToSome = std::any_of(colours.begin(), colours.end(), [&](const Colour& c) {
      return nearest(shown, oklab(linear(c))) == 0;
    });
    if (!nearestToSome) {
      // All three lists lose their front together, or the positions would no longer match.
      entryOf.erase(entryOf.begin());
      shown.erase(shown.begin());
      light.erase(light.begin());
    }
  }

  // The error rows have a spare column at each end, so that no step needs a test.
  const size_t w = static_cast<size_t>(width);
  std::vector<Linear> errorHere(w + 2), errorBelow(w + 2);
  auto spread = [](std::vector<Linear>& row, size_t at, Linear error, double share) {
    row[at] = row[at] + error * share;
  };
  for (int y = 0; y < height; ++y) {
    // After the swap this row holds errors already used, so it is cleared before it collects new
    // ones.
    std::fill(errorBelow.begin(), errorBelow.end(), Linear{});
    const bool rightward = y % 2 == 0;
    for (size_t i = 0; i < w; ++i) {
      const size_t x = rightward ? i : w - 1 - i;
      // Column x has slot x + 1. Going right, the next pixel's slot is x + 2; going left it is x,
      // and `behind` is the other side.
      const size_t ahead = rightward ? x + 2 : x, behind = rightward ? x : x + 2;
      const size_t p = static_cast<size_t>(y) * w + x;
      Linear wanted = linear(colours[p]);
      if (settings.dither) {
        wanted = wanted + errorHere[x + 1];
        // Keeps the carried error from building up beyond what the display can show. What is
        // clipped here is lost, as the error below is taken from the clamped colour.
        wanted = {std::clamp(wanted.r, 0.0, 1.0), std::clamp(wanted.g, 0.0, 1.0), std::clamp(wanted.b, 0.0, 1.0)};
      }
      const size_t k = nearest(shown, oklab(wanted));
      out.pixels[p] = entryOf[k];
      if (!settings.dither) continue;
      const Linear error = (wanted - light[k]) * settings.carried;
      // The four shares add up to 16/16, so `carried` alone decides how much is passed on: an
      // error of 0.16 splits into 0.07, 0.03, 0.05 and 0.01.
      spread(errorHere, ahead, error, 7 / 16.0);
      spread(errorBelow, behind, error, 3 / 16.0);
      spread(errorBelow, x + 1, error, 5 / 16.0);
      spread(errorBelow, ahead, error, 1 / 16.0);
    }
    std::swap(errorHere, errorBelow);
  }
}

}  // namespace

Reduction reduceToSixteen(const std::vector<Colour>& colours, int width, int height, Settings settings) {
  Reduction out;
  const std::vector<platform::DacColour> chosen = chooseEntries(colours, settings);
  size_t next = 0;
  // Held entries keep their index and the chosen ones, dark to light, fill the gaps in between.
  // Gaps left when the chosen run out stay black and not in use.
  for (size_t k = 0; k < kEntries; ++k) {
    if (settings.held[k]) {
      out.palette[k] = *settings.held[k];
      out.inUse[k] = true;
    } else if (next < chosen.size()) {
      out.palette[k] = chosen[next++];
      out.inUse[k] = true;
    }
  }
  mapPixels(colours, width, height, settings, out);
  return out;
}

}  // namespace reduce
