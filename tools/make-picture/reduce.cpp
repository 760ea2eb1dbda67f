#include "reduce.h"

#include <algorithm>
#include <cmath>

#include "platform/integer.h"

namespace reduce {
namespace {

constexpr int kEntries = 16;
constexpr int kRounds = 40;
// Errors are carried on at a little less than their full size, so that
// smooth skies do not fill with stray dots of far-off colours.
constexpr double kCarry = 0.85;
// The last entry is held at the moon's colour: the moon and the stars cover
// too few pixels to win an entry of their own.
constexpr scene::Colour kMoonlight{0.97, 0.94, 0.82};
constexpr double kNearBlack = 0.12;  // Oklab lightness

struct Lab {
  double l = 0, a = 0, b = 0;
};

double toLinear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }

Lab toLab(const scene::Colour& c) {
  const double r = toLinear(c.red);
  const double g = toLinear(c.green);
  const double b = toLinear(c.blue);
  const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
  const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
  const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
  return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
          1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
          0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

double distance(const Lab& p, const Lab& q) {
  const double dl = p.l - q.l, da = p.a - q.a, db = p.b - q.b;
  return dl * dl + da * da + db * db;
}

int nearest(const Lab& p, const std::vector<Lab>& centres) {
  int best = 0;
  for (int k = 1; k < static_cast<int>(centres.size()); ++k) {
    if (distance(p, centres[k]) < distance(p, centres[best])) best = k;
  }
  return best;
}

uint8_t dacUnits(double v) { return static_cast<uint8_t>(platform::roundHalfEven(std::clamp(v, 0.0, 1.0) * 63.0)); }

// k-means over the colours themselves (Oklab means are turned back into the
// mean of the colours they stand for, so no inverse transform is needed).
std::vector<scene::Colour> chooseColours(const std::vector<scene::Colour>& colours, const std::vector<Lab>& labs) {
  // The starting colours are spread over the pixels that black does not
  // already stand for, so that none starts out as a second black.
  std::vector<size_t> order;
  for (size_t i = 0; i < colours.size(); ++i) {
    if (labs[i].l > kNearBlack) order.push_back(i);
  }
  std::stable_sort(order.begin(), order.end(), [&](size_t i, size_t j) { return labs[i].l < labs[j].l; });

  std::vector<scene::Colour> chosen(kEntries);
  std::vector<Lab> centres(kEntries);
  chosen[kEntries - 1] = kMoonlight;
  centres[kEntries - 1] = toLab(kMoonlight);
  for (int k = 1; k < kEntries - 1; ++k) {  // start at evenly spaced lightness ranks
    const size_t rank = (order.size() - 1) * (2 * k - 1) / (2 * (kEntries - 2));
    chosen[k] = colours[order[rank]];
    centres[k] = labs[order[rank]];
  }
  for (int round = 0; round < kRounds; ++round) {
    std::vector<scene::Colour> sum(kEntries);
    std::vector<size_t> count(kEntries, 0);
    for (size_t i = 0; i < colours.size(); ++i) {
      const int k = nearest(labs[i], centres);
      sum[k].red += colours[i].red;
      sum[k].green += colours[i].green;
      sum[k].blue += colours[i].blue;
      ++count[k];
    }
    for (int k = 1; k < kEntries - 1; ++k) {
      if (count[k] == 0) continue;
      const double n = static_cast<double>(count[k]);
      chosen[k] = {sum[k].red / n, sum[k].green / n, sum[k].blue / n};
      centres[k] = toLab(chosen[k]);
    }
  }
  return chosen;
}

}  // namespace

SixteenColours reduceToSixteen(const std::vector<scene::Colour>& colours, int width, int height) {
  std::vector<Lab> labs(colours.size());
  std::transform(colours.begin(), colours.end(), labs.begin(), toLab);
  std::vector<scene::Colour> chosen = chooseColours(colours, labs);

  SixteenColours out;
  for (int k = 0; k < kEntries; ++k) {
    out.palette[k] = {dacUnits(chosen[k].red), dacUnits(chosen[k].green), dacUnits(chosen[k].blue)};
  }
  std::stable_sort(out.palette.begin() + 1, out.palette.end(), [](platform::DacColour p, platform::DacColour q) {
    return 2 * p.red + 7 * p.green + p.blue < 2 * q.red + 7 * q.green + q.blue;
  });
  std::vector<scene::Colour> shown(kEntries);
  std::vector<Lab> shownLab(kEntries);
  for (int k = 0; k < kEntries; ++k) {
    shown[k] = {out.palette[k].red / 63.0, out.palette[k].green / 63.0, out.palette[k].blue / 63.0};
    shownLab[k] = toLab(shown[k]);
  }

  out.pixels.assign(colours.size(), 0);
  std::vector<scene::Colour> error(colours.size());
  for (int y = 0; y < height; ++y) {
    const bool leftward = y % 2 == 1;
    const int step = leftward ? -1 : 1;
    for (int i = 0; i < width; ++i) {
      const int x = leftward ? width - 1 - i : i;
      const size_t at = static_cast<size_t>(y) * width + x;
      const scene::Colour want{std::clamp(colours[at].red + error[at].red, 0.0, 1.0),
                               std::clamp(colours[at].green + error[at].green, 0.0, 1.0),
                               std::clamp(colours[at].blue + error[at].blue, 0.0, 1.0)};
      const int k = nearest(toLab(want), shownLab);
      out.pixels[at] = static_cast<uint8_t>(k);
      const scene::Colour left{(want.red - shown[k].red) * kCarry, (want.green - shown[k].green) * kCarry,
                               (want.blue - shown[k].blue) * kCarry};
      auto spread = [&](int dx, int dy, double share) {
        const int nx = x + dx * step;
        const int ny = y + dy;
        if (nx < 0 || nx >= width || ny >= height) return;
        scene::Colour& e = error[static_cast<size_t>(ny) * width + nx];
        e.red += left.red * share;
        e.green += left.green * share;
        e.blue += left.blue * share;
      };
      spread(1, 0, 7.0 / 16.0);
      spread(-1, 1, 3.0 / 16.0);
      spread(0, 1, 5.0 / 16.0);
      spread(1, 1, 1.0 / 16.0);
    }
  }
  return out;
}

}  // namespace reduce
