// The picture in the window (picture.h).
#include "host/window/picture.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace host {
namespace {

// The pointer the host draws while the program shows it: X outline, . fill.
constexpr std::array<std::string_view, 16> kArrow = {
    "X          ", "XX         ", "X.X        ", "X..X       ", "X...X      ", "X....X     ",
    "X.....X    ", "X......X   ", "X.......X  ", "X........X ", "X.....XXXXX", "X..X..X    ",
    "X.X X..X   ", "XX  X..X   ", "     X..X  ", "      XX   ",
};
constexpr int kArrowRows = static_cast<int>(kArrow.size());
constexpr int kDisplayRows = platform::kScreenHeight;

// The frame row of the arrow's tip (the text mode's 400 rows stand for the
// display's 480).
int tipRow(const PointerTip& tip, int frameHeight) { return tip.y * frameHeight / kDisplayRows; }

bool arrowOnRow(const std::optional<PointerTip>& tip, int frameHeight, int row) {
  if (!tip) return false;
  const int top = tipRow(*tip, frameHeight);
  return row >= top && row < top + kArrowRows;
}

// Black around the picture at `spot` in an output of width x height; the
// picture covers the rest.
void blackAround(SDL_Renderer* renderer, const PictureSpot& spot, int width, int height) {
  const SDL_Rect bars[] = {
      {0, 0, width, spot.y},
      {0, spot.y + spot.height, width, height - spot.y - spot.height},
      {0, spot.y, spot.x, spot.height},
      {spot.x + spot.width, spot.y, width - spot.x - spot.width, spot.height},
  };
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderFillRects(renderer, bars, 4);
}

}  // namespace

AreaTaps areaTaps(int from, int to) {
  AreaTaps taps;
  from = std::max(from, 1);
  to = std::max(to, 1);
  taps.spans.reserve(static_cast<size_t>(to));
  // In units of 1 / (from x to): source pixel i spans [i to, (i + 1) to),
  // output pixel o spans [o from, (o + 1) from).
  for (int o = 0; o < to; ++o) {
    const int64_t start = static_cast<int64_t>(o) * from, end = start + from;
    const int firstSource = static_cast<int>(start / to);
    const int lastSource = static_cast<int>((end - 1) / to);
    AreaTaps::Span span{firstSource, lastSource - firstSource + 1, taps.weights.size()};
    // Weights out of kAreaWhole, rounded so that they add up exactly.
    int64_t covered = 0;
    int given = 0;
    for (int i = firstSource; i <= lastSource; ++i) {
      covered += std::min<int64_t>(end, static_cast<int64_t>(i + 1) * to) - std::max<int64_t>(start, static_cast<int64_t>(i) * to);
      const int upTo = static_cast<int>((covered * kAreaWhole + from / 2) / from);
      taps.weights.push_back(static_cast<uint16_t>(upTo - given));
      given = upTo;
    }
    taps.spans.push_back(span);
  }
  return taps;
}

namespace {

// The weighted mean of `count` pixels `stride` apart, each channel rounded.
uint32_t mix(const uint32_t* pixels, size_t stride, const uint16_t* weights, int count) {
  uint32_t redBlue = 0, green = 0;
  for (int k = 0; k < count; ++k) {
    const uint32_t p = pixels[static_cast<size_t>(k) * stride];
    redBlue += (p & 0x00FF00FFu) * weights[k];
    green += (p & 0x0000FF00u) * weights[k];
  }
  redBlue = ((redBlue + 0x00800080u) >> 8) & 0x00FF00FFu;
  green = ((green + 0x00008000u) >> 8) & 0x0000FF00u;
  return 0xFF000000u | redBlue | green;
}

// The same for two pixels, the first weighing `first` (the most common
// case, above 1x: an output pixel on an edge between two frame pixels).
inline uint32_t mixTwo(uint32_t a, uint32_t b, uint32_t first) {
  const uint32_t second = kAreaWhole - first;
  const uint32_t redBlue = (((a & 0x00FF00FFu) * first + (b & 0x00FF00FFu) * second + 0x00800080u) >> 8) & 0x00FF00FFu;
  const uint32_t green = (((a & 0x0000FF00u) * first + (b & 0x0000FF00u) * second + 0x00008000u) >> 8) & 0x0000FF00u;
  return 0xFF000000u | redBlue | green;
}

}  // namespace

void Picture::destroy() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
  whole_ = true;
}

bool Picture::prepare(SDL_Renderer* renderer, const platform::Frame& frame, const PictureSpot& spot) {
  const int prescale = std::max(spot.prescale, 1);
  const bool averaged = spot.smooth && spot.width > 0 && spot.height > 0;
  const int textureWidth = averaged ? spot.width : frame.width * prescale;
  const int textureHeight = averaged ? spot.height : frame.height * prescale;
  if (texture_ != nullptr && width_ == frame.width && height_ == frame.height && textureWidth_ == textureWidth &&
      textureHeight_ == textureHeight && averaged_ == averaged) {
    return true;
  }
  destroy();
  // 32 bits a pixel, red, green, blue from the top byte down: the output's
  // own format where the renderer takes it (the copy is then a plain one).
  uint32_t format = SDL_PIXELFORMAT_ARGB8888;
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) == 0) {
    for (uint32_t i = 0; i < info.num_texture_formats; ++i) {
      if (info.texture_formats[i] == SDL_PIXELFORMAT_RGB888) format = SDL_PIXELFORMAT_RGB888;
    }
  }
  texture_ = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STREAMING, textureWidth, textureHeight);
  if (texture_ == nullptr) return false;
  width_ = frame.width;
  height_ = frame.height;
  prescale_ = averaged ? 1 : prescale;
  averaged_ = averaged;
  textureWidth_ = textureWidth;
  textureHeight_ = textureHeight;
  row_.assign(static_cast<size_t>(frame.width), 0);
  if (averaged) {
    columns_ = areaTaps(frame.width, textureWidth);
    rows_ = areaTaps(frame.height, textureHeight);
    across_.assign(static_cast<size_t>(frame.height) * static_cast<size_t>(textureWidth), 0);
  } else {
    columns_ = {};
    rows_ = {};
    across_.clear();
  }
  return true;
}

void Picture::show(SDL_Renderer* renderer, const platform::Frame& frame, const std::array<platform::Rgb, 16>& colours,
                   const std::optional<PointerTip>& pointer, const PictureSpot& spot,
                   const std::vector<RowBand>& changed) {
  int outputWidth = 0, outputHeight = 0;
  SDL_GetRendererOutputSize(renderer, &outputWidth, &outputHeight);
  // The software renderer draws into the window's own surface, which keeps
  // what it holds from one frame to the next: there only the rows that
  // changed need copying, while the picture stays where it was, 1:1.
  SDL_RendererInfo info{};
  const bool keepsOutput = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  const bool sameSpot = spot == spot_ && outputWidth == outputWidth_ && outputHeight == outputHeight_;
  const bool onlyBands = keepsOutput && sameSpot && !whole_ &&
                         (spot.smooth || (spot.width == frame.width * spot.prescale &&
                                          spot.height == frame.height * spot.prescale));
  spot_ = spot;
  outputWidth_ = outputWidth;
  outputHeight_ = outputHeight;
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  if (frame.width <= 0 || frame.height <= 0 || !prepare(renderer, frame, spot)) {
    SDL_RenderClear(renderer);
    return;
  }
  if (!onlyBands) blackAround(renderer, spot, outputWidth, outputHeight);

  std::array<uint32_t, 16> argb{};
  for (size_t i = 0; i < argb.size(); ++i) {
    const platform::Rgb c = colours[i];
    argb[i] = 0xFF000000u | static_cast<uint32_t>(c.red) << 16 | static_cast<uint32_t>(c.green) << 8 | c.blue;
  }
  if (argb != argb_ || shownPixels_ != frame.pixels.size()) whole_ = true;
  argb_ = argb;

  // The bands of rows that differ from what the texture holds: those that
  // changed, and those under the pointer before and now.
  rowChanged_.assign(static_cast<size_t>(frame.height), whole_);
  for (const RowBand& band : changed) {
    const int end = std::min(band.first + band.count, frame.height);
    for (int y = std::max(band.first, 0); y < end; ++y) rowChanged_[static_cast<size_t>(y)] = true;
  }
  auto differs = [&](int y) {
    return rowChanged_[static_cast<size_t>(y)] || arrowOnRow(pointer_, frame.height, y) ||
           arrowOnRow(pointer, frame.height, y);
  };
  for (int y = 0; y < frame.height;) {
    if (!differs(y)) {
      ++y;
      continue;
    }
    int last = y + 1;
    while (last < frame.height && differs(last)) ++last;
    const auto [top, bottom] = convertRows(frame, pointer, y, last);
    if (onlyBands) {
      const SDL_Rect from{0, top, textureWidth_, bottom - top};
      const SDL_Rect to{spot.x, spot.y + top, textureWidth_, bottom - top};
      SDL_RenderCopy(renderer, texture_, &from, &to);
    }
    y = last;
  }
  shownPixels_ = frame.pixels.size();
  pointer_ = pointer;
  whole_ = false;
  if (onlyBands) return;

  // The texture is the picture at its size already (averaged) or at a
  // whole multiple that fills it: nothing is smoothed here.
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  const SDL_Rect target{spot.x, spot.y, spot.width, spot.height};
  SDL_RenderCopy(renderer, texture_, nullptr, &target);
}

void Picture::redraw(SDL_Renderer* renderer) {
  if (texture_ == nullptr || shownPixels_ == 0) return;
  blackAround(renderer, spot_, outputWidth_, outputHeight_);
  const SDL_Rect target{spot_.x, spot_.y, spot_.width, spot_.height};
  SDL_RenderCopy(renderer, texture_, nullptr, &target);
}

// Rows first..last-1 of the frame, with the arrow over them, into the
// texture: at the whole multiple, or averaged over the output pixels they
// cover. Returns the texture's rows written, top to bottom (exclusive).
std::pair<int, int> Picture::convertRows(const platform::Frame& frame, const std::optional<PointerTip>& pointer,
                                         int first, int last) {
  rowsConverted_ += static_cast<uint64_t>(last - first);
  if (averaged_) {
    for (int y = first; y < last; ++y) {
      colourRow(frame, pointer, y);
      spreadAcross(y);
    }
    return averageDown(first, last);
  }
  const int n = prescale_;
  const size_t width = static_cast<size_t>(frame.width);
  const SDL_Rect band{0, first * n, frame.width * n, (last - first) * n};
  void* locked = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, &band, &locked, &pitch) != 0) return {band.y, band.y};
  auto* base = static_cast<uint8_t*>(locked);
  for (int y = first; y < last; ++y) {
    colourRow(frame, pointer, y);
    uint8_t* top = base + static_cast<ptrdiff_t>(y - first) * n * pitch;
    auto* out = reinterpret_cast<uint32_t*>(top);
    if (n == 1) {
      std::memcpy(out, row_.data(), width * sizeof(uint32_t));
    } else if (n == 2) {
      for (size_t x = 0; x < width; ++x) out[2 * x] = out[2 * x + 1] = row_[x];
    } else {
      for (size_t x = 0; x < width; ++x) std::fill_n(out + x * static_cast<size_t>(n), n, row_[x]);
    }
    for (int k = 1; k < n; ++k) std::memcpy(top + static_cast<ptrdiff_t>(k) * pitch, top, width * n * sizeof(uint32_t));
  }
  SDL_UnlockTexture(texture_);
  return {band.y, band.y + band.h};
}

// Row y of the frame through the colours, with the arrow over it, into row_.
void Picture::colourRow(const platform::Frame& frame, const std::optional<PointerTip>& pointer, int y) {
  const size_t width = static_cast<size_t>(frame.width);
  const uint8_t* source = frame.pixels.data() + static_cast<size_t>(y) * width;
  for (size_t x = 0; x < width; ++x) row_[x] = argb_[source[x] & 15];
  if (!arrowOnRow(pointer, frame.height, y)) return;
  const std::string_view shape = kArrow[static_cast<size_t>(y - tipRow(*pointer, frame.height))];
  for (size_t dx = 0; dx < shape.size(); ++dx) {
    const int px = pointer->x + static_cast<int>(dx);
    if (shape[dx] == ' ' || px < 0 || px >= frame.width) continue;
    row_[static_cast<size_t>(px)] = shape[dx] == 'X' ? 0xFF000000u : 0xFFFFFFFFu;
  }
}

// row_ averaged across into the texture's width: row y of across_.
void Picture::spreadAcross(int y) {
  uint32_t* out = across_.data() + static_cast<size_t>(y) * static_cast<size_t>(textureWidth_);
  for (size_t x = 0; x < columns_.spans.size(); ++x) {
    const AreaTaps::Span span = columns_.spans[x];
    const uint32_t* from = &row_[static_cast<size_t>(span.first)];
    if (span.count == 1) {
      out[x] = *from;
    } else if (span.count == 2) {
      out[x] = mixTwo(from[0], from[1], columns_.weights[span.weights]);
    } else {
      out[x] = mix(from, 1, &columns_.weights[span.weights], span.count);
    }
  }
}

// The texture's rows that frame rows first..last-1 reach, each the average
// of the rows of across_ it covers.
std::pair<int, int> Picture::averageDown(int first, int last) {
  const int top = static_cast<int>(static_cast<int64_t>(first) * textureHeight_ / height_);
  const int bottom = static_cast<int>((static_cast<int64_t>(last) * textureHeight_ + height_ - 1) / height_);
  const SDL_Rect band{0, top, textureWidth_, bottom - top};
  void* locked = nullptr;
  int pitch = 0;
  if (band.h <= 0 || SDL_LockTexture(texture_, &band, &locked, &pitch) != 0) return {top, top};
  const size_t width = static_cast<size_t>(textureWidth_);
  for (int y = top; y < bottom; ++y) {
    auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked) + static_cast<ptrdiff_t>(y - top) * pitch);
    const AreaTaps::Span span = rows_.spans[static_cast<size_t>(y)];
    const uint32_t* from = across_.data() + static_cast<size_t>(span.first) * width;
    if (span.count == 1) {
      std::memcpy(out, from, width * sizeof(uint32_t));
      continue;
    }
    const uint16_t* weights = &rows_.weights[span.weights];
    if (span.count == 2) {
      const uint32_t* below = from + width;
      for (size_t x = 0; x < width; ++x) out[x] = mixTwo(from[x], below[x], weights[0]);
    } else {
      for (size_t x = 0; x < width; ++x) out[x] = mix(from + x, width, weights, span.count);
    }
  }
  SDL_UnlockTexture(texture_);
  return {top, bottom};
}

}  // namespace host
