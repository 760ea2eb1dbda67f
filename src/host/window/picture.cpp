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

}  // namespace

void Picture::destroy() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
  whole_ = true;
}

bool Picture::prepare(SDL_Renderer* renderer, const platform::Frame& frame, int prescale) {
  if (texture_ != nullptr && width_ == frame.width && height_ == frame.height && prescale_ == prescale) return true;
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
  texture_ = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STREAMING, frame.width * prescale,
                               frame.height * prescale);
  if (texture_ == nullptr) return false;
  width_ = frame.width;
  height_ = frame.height;
  prescale_ = prescale;
  row_.assign(static_cast<size_t>(frame.width), 0);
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
  const bool onlyBands = keepsOutput && sameSpot && !whole_ && !spot.smooth &&
                         spot.width == frame.width * spot.prescale && spot.height == frame.height * spot.prescale;
  spot_ = spot;
  outputWidth_ = outputWidth;
  outputHeight_ = outputHeight;
  // Black around the picture; the picture covers the rest.
  const SDL_Rect bars[] = {
      {0, 0, outputWidth, spot.y},
      {0, spot.y + spot.height, outputWidth, outputHeight - spot.y - spot.height},
      {0, spot.y, spot.x, spot.height},
      {spot.x + spot.width, spot.y, outputWidth - spot.x - spot.width, spot.height},
  };
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  if (frame.width <= 0 || frame.height <= 0 || !prepare(renderer, frame, std::max(spot.prescale, 1))) {
    SDL_RenderClear(renderer);
    return;
  }
  if (!onlyBands) SDL_RenderFillRects(renderer, bars, 4);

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
  const int n = prescale_;
  for (int y = 0; y < frame.height;) {
    if (!differs(y)) {
      ++y;
      continue;
    }
    int last = y + 1;
    while (last < frame.height && differs(last)) ++last;
    convertRows(frame, pointer, y, last);
    if (onlyBands) {
      const SDL_Rect from{0, y * n, frame.width * n, (last - y) * n};
      const SDL_Rect to{spot.x, spot.y + y * n, frame.width * n, (last - y) * n};
      SDL_RenderCopy(renderer, texture_, &from, &to);
    }
    y = last;
  }
  shownPixels_ = frame.pixels.size();
  pointer_ = pointer;
  whole_ = false;
  if (onlyBands) return;

  SDL_SetTextureScaleMode(texture_, spot.smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  const SDL_Rect target{spot.x, spot.y, spot.width, spot.height};
  SDL_RenderCopy(renderer, texture_, nullptr, &target);
}

// Rows first..last-1 of the frame, with the arrow over them, into the
// texture at the whole multiple.
void Picture::convertRows(const platform::Frame& frame, const std::optional<PointerTip>& pointer, int first,
                          int last) {
  const int n = prescale_;
  const SDL_Rect band{0, first * n, frame.width * n, (last - first) * n};
  void* locked = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, &band, &locked, &pitch) != 0) return;
  auto* base = static_cast<uint8_t*>(locked);
  const size_t width = static_cast<size_t>(frame.width);
  for (int y = first; y < last; ++y) {
    const uint8_t* source = frame.pixels.data() + static_cast<size_t>(y) * width;
    for (size_t x = 0; x < width; ++x) row_[x] = argb_[source[x] & 15];
    if (arrowOnRow(pointer, frame.height, y)) {
      const std::string_view shape = kArrow[static_cast<size_t>(y - tipRow(*pointer, frame.height))];
      for (size_t dx = 0; dx < shape.size(); ++dx) {
        const int px = pointer->x + static_cast<int>(dx);
        if (shape[dx] == ' ' || px < 0 || px >= frame.width) continue;
        row_[static_cast<size_t>(px)] = shape[dx] == 'X' ? 0xFF000000u : 0xFFFFFFFFu;
      }
    }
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
  rowsConverted_ += static_cast<uint64_t>(last - first);
}

}  // namespace host
