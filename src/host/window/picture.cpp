// The picture in the window (picture.h).
#include "host/window/picture.h"

#include <algorithm>
#include <cstring>

namespace host {
namespace {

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

void Picture::destroy() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
  whole_ = true;
  shown_ = false;
}

// A texture of width x height pixels, kept while the size is the same.
bool Picture::prepare(SDL_Renderer* renderer, int width, int height) {
  if (texture_ != nullptr && textureWidth_ == width && textureHeight_ == height) return true;
  destroy();
  if (width <= 0 || height <= 0) return false;
  // 32 bits a pixel, red, green, blue from the top byte down: the output's
  // own format where the renderer takes it (the copy is then a plain one).
  uint32_t format = SDL_PIXELFORMAT_ARGB8888;
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) == 0) {
    for (uint32_t i = 0; i < info.num_texture_formats; ++i) {
      if (info.texture_formats[i] == SDL_PIXELFORMAT_RGB888) format = SDL_PIXELFORMAT_RGB888;
    }
  }
  texture_ = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STREAMING, width, height);
  if (texture_ == nullptr) return false;
  textureWidth_ = width;
  textureHeight_ = height;
  return true;
}

// The kit's pixels in `rect` into the texture.
void Picture::upload(PixelRect rect) {
  if (rect.empty()) return;
  const SDL_Rect band{rect.x, rect.y, rect.width, rect.height};
  void* locked = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, &band, &locked, &pitch) != 0) return;
  const size_t width = static_cast<size_t>(scaled_.width());
  for (int y = 0; y < rect.height; ++y) {
    const uint32_t* from = scaled_.pixels().data() + static_cast<size_t>(rect.y + y) * width + static_cast<size_t>(rect.x);
    std::memcpy(static_cast<uint8_t*>(locked) + static_cast<ptrdiff_t>(y) * pitch, from,
                static_cast<size_t>(rect.width) * sizeof(uint32_t));
  }
  SDL_UnlockTexture(texture_);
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
  const bool onlyBands = keepsOutput && sameSpot && !whole_ && shown_ &&
                         (spot.smooth || (spot.width == frame.width * spot.prescale &&
                                          spot.height == frame.height * spot.prescale));
  spot_ = spot;
  outputWidth_ = outputWidth;
  outputHeight_ = outputHeight;
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  if (frame.width <= 0 || frame.height <= 0) {
    SDL_RenderClear(renderer);
    return;
  }
  std::array<uint32_t, 16> argb{};
  for (size_t i = 0; i < argb.size(); ++i) {
    const platform::Rgb c = colours[i];
    argb[i] = 0xFF000000u | static_cast<uint32_t>(c.red) << 16 | static_cast<uint32_t>(c.green) << 8 | c.blue;
  }
  if (whole_ || !shown_) scaled_.invalidate();
  const PixelRect rect = scaled_.update(frame, argb, pointer, {spot.width, spot.height, spot.prescale, spot.smooth},
                                        changed, {0, frame.width});
  // A new texture takes the whole picture.
  const bool fresh = texture_ == nullptr || textureWidth_ != scaled_.width() || textureHeight_ != scaled_.height();
  if (!prepare(renderer, scaled_.width(), scaled_.height())) {
    SDL_RenderClear(renderer);
    return;
  }
  if (!onlyBands) blackAround(renderer, spot, outputWidth, outputHeight);
  upload(fresh ? PixelRect{0, 0, scaled_.width(), scaled_.height()} : rect);
  shown_ = true;
  whole_ = false;
  if (onlyBands) {
    if (rect.empty()) return;
    const SDL_Rect from{rect.x, rect.y, rect.width, rect.height};
    const SDL_Rect to{spot.x + rect.x, spot.y + rect.y, rect.width, rect.height};
    SDL_RenderCopy(renderer, texture_, &from, &to);
    return;
  }

  // The texture is the picture at its size already (averaged) or at a
  // whole multiple that fills it: nothing is smoothed here.
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  const SDL_Rect target{spot.x, spot.y, spot.width, spot.height};
  SDL_RenderCopy(renderer, texture_, nullptr, &target);
}

void Picture::redraw(SDL_Renderer* renderer) {
  if (texture_ == nullptr || !shown_) return;
  blackAround(renderer, spot_, outputWidth_, outputHeight_);
  const SDL_Rect target{spot_.x, spot_.y, spot_.width, spot_.height};
  SDL_RenderCopy(renderer, texture_, nullptr, &target);
}

}  // namespace host
