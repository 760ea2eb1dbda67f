// The lake at dusk, one sample at a time. Coordinates are pixels of the
// picture (x to the right, y downwards, both real); the water line lies at
// kWaterLine. Every texture is value noise over integer hashes.
#include "scene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace scene {
namespace {

constexpr double kWaterLine = 196.0;
constexpr double kSunX = 188.0;  // where the sun went down, behind the ridges
constexpr double kMoonX = 326.0;
constexpr double kMoonY = 60.0;
constexpr double kMoonRadius = 15.0;
constexpr double kSkyFoot = 182.0;  // where the sky's colours end, behind the ridges

// ---- Colours ----------------------------------------------------------------

Colour operator+(Colour a, Colour b) { return {a.red + b.red, a.green + b.green, a.blue + b.blue}; }
Colour operator*(Colour a, double k) { return {a.red * k, a.green * k, a.blue * k}; }
Colour mix(Colour a, Colour b, double t) { return a * (1.0 - t) + b * t; }

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

double smoothstep(double from, double to, double v) {
  const double s = clamp01((v - from) / (to - from));
  return s * s * (3.0 - 2.0 * s);
}

// ---- Noise ------------------------------------------------------------------

double hash(int64_t x, int64_t y, uint32_t seed) {
  uint64_t h = static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(y) * 0xC2B2AE3D27D4EB4Full ^
               (uint64_t{seed} << 32 | seed) * 0x165667B19E3779F9ull;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 32;
  return static_cast<double>(h >> 11) / 9007199254740992.0;
}

double noise(double x, double y, uint32_t seed) {
  const double fx = std::floor(x);
  const double fy = std::floor(y);
  const auto ix = static_cast<int64_t>(fx);
  const auto iy = static_cast<int64_t>(fy);
  const double sx = smoothstep(0.0, 1.0, x - fx);
  const double sy = smoothstep(0.0, 1.0, y - fy);
  const double top = hash(ix, iy, seed) + (hash(ix + 1, iy, seed) - hash(ix, iy, seed)) * sx;
  const double bottom = hash(ix, iy + 1, seed) + (hash(ix + 1, iy + 1, seed) - hash(ix, iy + 1, seed)) * sx;
  return top + (bottom - top) * sy;
}

// Fractal sum of `octaves` noises, 0..1.
double fbm(double x, double y, uint32_t seed, int octaves = 5) {
  double sum = 0.0;
  double weight = 0.5;
  double total = 0.0;
  for (int o = 0; o < octaves; ++o) {
    sum += weight * noise(x, y, seed + static_cast<uint32_t>(o) * 101u);
    total += weight;
    x *= 2.03;
    y *= 2.03;
    weight *= 0.5;
  }
  return sum / total;
}

// Sharp crests where the noise crosses its middle: mountain ridges.
double ridged(double x, uint32_t seed, int octaves = 6) {
  double sum = 0.0;
  double weight = 0.5;
  double total = 0.0;
  for (int o = 0; o < octaves; ++o) {
    const double n = 1.0 - std::fabs(2.0 * noise(x, 0.5, seed + static_cast<uint32_t>(o) * 37u) - 1.0);
    sum += weight * n * n;
    total += weight;
    x *= 2.1;
    weight *= 0.48;
  }
  return sum / total;
}

// ---- Sky --------------------------------------------------------------------

Colour skyGradient(double x, double y) {
  struct Stop {
    double at;
    Colour colour;
  };
  static constexpr std::array<Stop, 7> stops{{
      {0.00, {0.025, 0.030, 0.130}},
      {0.25, {0.090, 0.080, 0.280}},
      {0.45, {0.300, 0.160, 0.420}},
      {0.62, {0.700, 0.320, 0.420}},
      {0.78, {0.980, 0.520, 0.300}},
      {0.90, {1.000, 0.720, 0.360}},
      {1.00, {1.000, 0.850, 0.520}},
  }};
  const double t = clamp01(y / kSkyFoot);
  Colour c = stops.back().colour;
  for (size_t i = 1; i < stops.size(); ++i) {
    if (t <= stops[i].at) {
      c = mix(stops[i - 1].colour, stops[i].colour, smoothstep(stops[i - 1].at, stops[i].at, t));
      break;
    }
  }
  // The east, where the moon rises, is cooler and darker than the west.
  const double east = smoothstep(kSunX, kWidth + 60.0, x);
  c = mix(c, Colour{c.red * 0.62, c.green * 0.72, c.blue * 1.05}, east * 0.8);
  // The afterglow over the place where the sun went down.
  const double dx = (x - kSunX) / 110.0;
  const double dy = (kSkyFoot - y) / 60.0;
  const double glow = std::exp(-0.5 * (dx * dx + dy * dy));
  return c + Colour{0.45, 0.24, 0.04} * glow;
}

double moonDistance(double x, double y) { return std::hypot(x - kMoonX, y - kMoonY); }

Colour moonHalo(double x, double y) {
  const double beyond = std::max(0.0, moonDistance(x, y) - kMoonRadius);
  const double halo = 0.20 * std::exp(-beyond / 9.0) + 0.07 * std::exp(-beyond / 45.0);
  return Colour{0.75, 0.78, 0.90} * halo;
}

// Long thin clouds in the lower sky, lit from below by the afterglow.
Colour withClouds(Colour sky, double x, double y) {
  const double band = smoothstep(62.0, 90.0, y) * (1.0 - smoothstep(150.0, 178.0, y));
  if (band <= 0.0) return sky;
  const double warp = fbm(x / 60.0, y / 20.0, 71u, 3);
  const double n = fbm(x / 140.0 + warp * 0.8, y / 6.5, 53u);
  const double density = smoothstep(0.52, 0.72, n) * band;
  if (density <= 0.0) return sky;
  const double nearSun = std::exp(-0.5 * std::pow((x - kSunX) / 150.0, 2.0));
  const Colour lit = mix(Colour{0.40, 0.23, 0.42}, Colour{1.00, 0.60, 0.44}, nearSun);
  // The underside (lower in the cloud, where the noise falls off) catches the light.
  const double underside = clamp01((fbm(x / 140.0 + warp * 0.8, (y - 2.0) / 6.5, 53u) - n) * 12.0 + 0.5);
  const Colour cloud = mix(lit * 0.78, lit * 1.08, underside);
  return mix(sky, cloud, 0.85 * density);
}

Colour moonDisk(double x, double y) {
  const double r = moonDistance(x, y) / kMoonRadius;
  const double maria = fbm((x - kMoonX) / 7.0, (y - kMoonY) / 7.0, 11u, 4);
  const double shade = (0.80 + 0.20 * smoothstep(0.35, 0.62, maria)) * (1.0 - 0.12 * r * r);
  return Colour{1.00, 0.97, 0.86} * shade;
}

// ---- Mountains and the far shore -------------------------------------------

struct Layer {
  double base;    // y of the valleys
  double height;  // how high the crests rise above them
  double scale;   // pixels per noise unit
  uint32_t seed;
  double peakX;   // the layer's highest mountain stands here
  double peakWidth;
  Colour colour;
  double haze;  // share of the sky's colour over the layer
  double mist;  // strength of the mist at its foot
};

constexpr std::array<Layer, 3> kLayers{{
    {170.0, 74.0, 80.0, 5u, 110.0, 80.0, {0.420, 0.250, 0.440}, 0.30, 0.55},
    {182.0, 96.0, 120.0, 9u, 282.0, 62.0, {0.270, 0.160, 0.330}, 0.12, 0.45},
    {191.0, 40.0, 70.0, 17u, 40.0, 120.0, {0.140, 0.085, 0.200}, 0.08, 0.35},
}};

double crest(const Layer& layer, double x) {
  const double shape = 0.7 * ridged(x / layer.scale, layer.seed) + 0.3 * fbm(x / (layer.scale * 2.0), 3.5, layer.seed);
  const double peak = std::exp(-0.5 * std::pow((x - layer.peakX) / layer.peakWidth, 2.0));
  // A saddle where the sun went down lets the afterglow through.
  const double saddle = 0.35 * std::exp(-0.5 * std::pow((x - kSunX) / 28.0, 2.0));
  const double rocks = 9.0 * (fbm(x / 16.0, 7.5, layer.seed + 3u, 4) - 0.5);
  return layer.base - layer.height * shape * (0.35 + 0.85 * peak - saddle) + rocks;
}

// The far shore's forest: a row of pointed tree tops.
double treeLine(double x) {
  const double cell = std::floor(x / 4.0);
  const double inCell = x / 4.0 - cell - 0.5;
  const double top = 3.0 + 6.0 * hash(static_cast<int64_t>(cell), 0, 29u);
  const double spike = top * std::max(0.0, 1.0 - std::fabs(inCell) * 1.7);
  return kWaterLine - 2.0 - 2.5 * fbm(x / 30.0, 0.5, 31u, 3) - spike;
}

Colour layerColour(const Layer& layer, size_t index, double x, double y, double top) {
  const double below = y - top;
  Colour c = layer.colour * (0.93 + 0.14 * fbm(x / 9.0, y / 3.0, 41u + static_cast<uint32_t>(index), 3));
  // Which way the mountainside faces: the crest's slope, taken from a place
  // that wanders as the side runs down, so that faces meet along gullies
  // and spurs rather than along straight lines below the peaks.
  const double wander = 1.2 * below * (fbm(x / 22.0, y / 26.0, 49u + static_cast<uint32_t>(index), 3) - 0.5);
  const double slope = (crest(layer, x + wander + 4.0) - crest(layer, x + wander - 4.0)) / 8.0;
  const double west = smoothstep(0.25, -0.25, slope);  // 1: facing the afterglow, 0: facing the moon
  const double texture = 0.6 + 0.4 * fbm(x / 6.0, y / 6.0, 47u, 3);
  c = c + Colour{0.08, 0.08, 0.13} * ((1.0 - west) * std::exp(-below / 22.0) * texture);
  c = c + Colour{0.06, 0.02, 0.00} * (west * std::exp(-below / 30.0) * texture);
  // The crests glow against the afterglow behind them.
  const double nearSun = std::exp(-0.5 * std::pow((x - kSunX) / 95.0, 2.0));
  c = c + Colour{0.55, 0.28, 0.08} * (nearSun * std::exp(-below / 1.8) * (1.0 - 0.3 * index));
  // Snow on the tallest peaks of the middle range, in streaks down the
  // gullies, pink with the last light on the west faces.
  if (index == 1) {
    const double streaks = 18.0 * (fbm(x / 3.5, y / 28.0, 61u, 4) - 0.5);
    const double snowLine = 132.0 + 8.0 * fbm(x / 18.0, 0.5, 67u, 3);
    const double snow = smoothstep(snowLine + 3.0, snowLine - 3.0, y + streaks) * (1.0 - smoothstep(34.0, 46.0, below));
    if (snow > 0.0) {
      const Colour shade = mix(Colour{0.42, 0.38, 0.60}, Colour{0.88, 0.58, 0.63}, west);
      c = mix(c, shade * texture * 1.15, snow * 0.85);
    }
  }
  c = mix(c, skyGradient(x, y), layer.haze);
  const double mist = layer.mist * std::exp(-(kWaterLine - y) / 11.0) * (0.6 + 0.4 * fbm(x / 50.0, y / 9.0, 43u, 3));
  return mix(c, skyGradient(x, kWaterLine - 8.0) * 0.85, clamp01(mist));
}

// What lies above the water line: mountains, forest or sky.
Colour above(double x, double y, bool& sky) {
  sky = false;
  if (y >= treeLine(x)) return Colour{0.035, 0.028, 0.060};
  for (size_t i = kLayers.size(); i-- > 0;) {
    const double top = crest(kLayers[i], x);
    if (y >= top) return layerColour(kLayers[i], i, x, y, top);
  }
  sky = true;
  if (moonDistance(x, y) < kMoonRadius) return moonDisk(x, y);
  return withClouds(skyGradient(x, y), x, y) + moonHalo(x, y);
}

// ---- The lake -----------------------------------------------------------------

Colour water(double x, double y) {
  const double depth = y - kWaterLine;                   // 0 at the far shore
  const double near = depth / (kHeight - kWaterLine);    // 0..1 towards the viewer
  const double rows = 150.0 / (depth + 5.0);             // waves crowd together far away
  const double across = x * 0.05 / (0.25 + near);
  const double wave = fbm(across, rows, 83u, 4) - 0.5;
  const double ox = wave * (2.0 + 12.0 * near);
  const double oy = (fbm(across, rows, 89u, 3) - 0.5) * (1.0 + 5.0 * near);
  bool sky = false;
  const Colour mirrored = above(x + ox, std::min(kWaterLine - 0.5, kWaterLine - depth + oy), sky);
  const double reflect = 0.80 - 0.30 * near;
  Colour c = mix(Colour{0.015, 0.030, 0.075}, mirrored * 0.90, reflect);
  // Ripples: bright where a wave faces the sky, dark where it faces the shore.
  const double ripple = fbm(across * 1.6, rows * 1.7, 97u, 3);
  c = c * (0.88 + 0.28 * smoothstep(0.35, 0.75, ripple));
  // The moon's path of glitter, widening towards the viewer.
  const double width = 3.0 + 26.0 * near;
  const double inPath = std::exp(-2.0 * std::pow((x - kMoonX) / width, 2.0));
  if (inPath > 0.01) {
    const double sparkle = smoothstep(0.58, 0.80, fbm(x / (1.5 + 3.0 * near), rows * 2.3, 101u, 3));
    c = c + Colour{0.95, 0.93, 0.82} * (inPath * sparkle) + Colour{0.10, 0.11, 0.16} * inPath;
  }
  // A line of mist where the water meets the far shore.
  return c + Colour{0.20, 0.12, 0.14} * std::exp(-depth / 1.6);
}

// ---- The near shore -----------------------------------------------------------

constexpr double kShoreEnd = 124.0;

double shore(double x) { return 224.0 + 70.0 * std::pow(x / kShoreEnd, 2.2) + 3.0 * fbm(x / 12.0, 1.5, 113u, 3); }

struct Pine {
  double x;
  double height;
  double width;  // half width of the lowest boughs
  uint32_t seed;
};

constexpr std::array<Pine, 6> kPines{{
    {12.0, 168.0, 21.0, 1u},
    {37.0, 126.0, 16.0, 2u},
    {60.0, 146.0, 18.0, 3u},
    {84.0, 96.0, 13.0, 4u},
    {103.0, 66.0, 10.0, 5u},
    {117.0, 38.0, 7.0, 6u},
}};

bool inPine(const Pine& pine, double x, double y) {
  const double base = shore(pine.x) + 2.0;
  const double top = base - pine.height;
  if (y < top || y > base) return false;
  const double t = (y - top) / pine.height;  // 0 at the tip, 1 at the foot
  const double dx = std::fabs(x - pine.x);
  if (t > 0.88) return dx < 1.3;
  const double tier = t * 8.0 - std::floor(t * 8.0);
  const double row = std::floor(y);
  const double ragged = 0.75 + 0.5 * hash(static_cast<int64_t>(row), static_cast<int64_t>(x < pine.x), pine.seed);
  const double half = pine.width * (0.08 + 0.92 * std::pow(t, 0.9)) * (0.45 + 0.55 * tier) * ragged;
  return dx < std::max(half, 0.9);
}

// Reeds in the lower right corner, rooted below the picture's edge.
bool inReeds(double x, double y) {
  for (int i = 0; i < 16; ++i) {
    const double root = 352.0 + 66.0 * hash(i, 1, 127u);
    const double height = 14.0 + 26.0 * hash(i, 2, 127u);
    const double lean = (hash(i, 3, 127u) - 0.4) * 14.0;
    const double up = (kHeight + 2.0 - y) / height;  // 0 at the root, 1 at the tip
    if (up < 0.0 || up > 1.0) continue;
    const double centre = root + lean * up * up;
    if (std::fabs(x - centre) < 0.25 + 0.9 * (1.0 - up)) return true;
    if (i % 5 == 0 && up > 0.55 && up < 0.8 && std::fabs(x - centre) < 1.6) return true;  // a bulrush head
  }
  return false;
}

// A few birds on their way home, gull-shaped: two wings bent down at the tips.
bool inBird(double x, double y) {
  struct Bird {
    double x, y, span;
  };
  static constexpr std::array<Bird, 4> birds{{{148.0, 97.0, 5.5}, {162.0, 89.0, 4.6}, {173.0, 99.5, 4.0}, {137.0, 106.0, 3.6}}};
  for (const Bird& b : birds) {
    const double dx = std::fabs(x - b.x) / b.span;
    if (dx > 1.0) continue;
    const double wing = b.y - 0.42 * b.span * std::sin(2.8 * dx);
    if (std::fabs(y - wing) < 0.40 + 0.35 * (1.0 - dx)) return true;
  }
  return false;
}

Colour sample(double x, double y, bool& sky) {
  sky = false;
  if (inBird(x, y)) return Colour{0.05, 0.03, 0.08};
  for (const Pine& pine : kPines) {
    if (inPine(pine, x, y)) return Colour{};
  }
  if (x < kShoreEnd && y > shore(x)) {
    // The moon picks out the edge of the grass where the shore slopes its way.
    const double edge = std::exp(-(y - shore(x)) / 0.8) * smoothstep(20.0, 70.0, x);
    return Colour{0.16, 0.14, 0.24} * edge;
  }
  if (inReeds(x, y)) return Colour{};
  if (y >= kWaterLine) return water(x, y);
  return above(x, y, sky);
}

// Stars are points: they go in per pixel, after the samples are averaged.
Colour withStar(Colour c, int x, int y) {
  struct BrightStar {
    int x, y;
  };
  static constexpr std::array<BrightStar, 5> bright{{{58, 24}, {236, 14}, {160, 47}, {398, 96}, {284, 33}}};
  for (const BrightStar& s : bright) {
    const int d = std::abs(x - s.x) + std::abs(y - s.y);
    if (d == 0) return Colour{1.0, 1.0, 1.0};
    if (d == 1 && (x == s.x || y == s.y)) return mix(c, Colour{0.85, 0.88, 1.0}, 0.55);
  }
  const double fade = 1.0 - smoothstep(0.18, 0.60, y / kWaterLine);
  if (moonDistance(x, y) < kMoonRadius + 26.0) return c;
  if (hash(x, y, 131u) < 0.010 * fade) {
    const double b = 0.3 + 0.7 * std::pow(hash(x, y, 137u), 2.0);
    return mix(c, Colour{0.90, 0.92, 1.0}, b * fade);
  }
  return c;
}

}  // namespace

std::vector<Colour> renderScene() {
  constexpr int kSide = 4;  // 4 x 4 samples a pixel
  std::vector<Colour> pixels;
  pixels.reserve(static_cast<size_t>(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      Colour sum;
      int skySamples = 0;
      for (int j = 0; j < kSide; ++j) {
        for (int i = 0; i < kSide; ++i) {
          bool sky = false;
          sum = sum + sample(x + (i + 0.5) / kSide, y + (j + 0.5) / kSide, sky);
          skySamples += sky ? 1 : 0;
        }
      }
      Colour c = sum * (1.0 / (kSide * kSide));
      if (skySamples == kSide * kSide) c = withStar(c, x, y);
      pixels.push_back({clamp01(c.red), clamp01(c.green), clamp01(c.blue)});
    }
  }
  return pixels;
}

}  // namespace scene
