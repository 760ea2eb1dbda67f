// The notice over the picture (notice.h).
#include "host/window/notice.h"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/cp437.h"
#include "platform/display.h"

namespace host {
namespace {

// The panel at 1x: a border, then the space between it and the letters.
constexpr int kBorder = 1;
constexpr int kPadAcross = 6;
constexpr int kPadDown = 3;
// Between the notice and the picture's sides.
constexpr int kMargin = 8;

// All four colours have alpha FF, as draw() copies the texture without blending.
constexpr uint32_t kLetters = 0xFFFFFFFFu;
constexpr uint32_t kBorderColour = 0xFFAAAAAAu;
constexpr uint32_t kPanel = 0xFF202020u;
constexpr uint32_t kErrorPanel = 0xFFAA0000u;

// The byte that shows `c`: code page 437's own, else the nearest one.
uint8_t byteFor(char32_t c) {
  // Characters the code page has return here, so the switch sees only those it lacks.
  if (const std::optional<uint8_t> byte = platform::unicodeToCp437(c)) return *byte;
  switch (c) {
    case U'\u25B6': return 0x10;  // ▶ as ►
    case U'\u25C0': return 0x11;  // ◀ as ◄
    case U'\u25CF': return 0x07;  // ● as •
    case U'\u2013':
    case U'\u2014': return '-';
    case U'\u2018':
    case U'\u2019': return '\'';
    case U'\u201C':
    case U'\u201D': return '"';
    default: return '?';
  }
}

}  // namespace

// At least one column is assumed even for zero or less, so that a cut moves forward. Empty or
// blank-only paragraphs give no line, so the result can be empty.
std::vector<std::string> noticeLines(std::string_view text, int columns) {
  const size_t most = static_cast<size_t>(std::max(columns, 1));
  std::vector<std::string> lines;
  std::string paragraph;
  auto breakUp = [&] {
    size_t at = 0;
    while (at < paragraph.size()) {
      while (at < paragraph.size() && paragraph[at] == ' ') ++at;  // no line starts with a blank
      if (at == paragraph.size()) break;
      if (paragraph.size() - at <= most) {
        lines.push_back(paragraph.substr(at));
        break;
      }
      // The last blank that leaves the line within bounds; else a cut.
      size_t end = paragraph.rfind(' ', at + most);
      // The search may land on a blank exactly at + most, since the line before it still fits:
      // "saved to disk" at 8 columns gives "saved to", then "disk". A blank found before `at`
      // belongs to an earlier line, so the word is cut instead.
      if (end == std::string::npos || end <= at) end = at + most;
      std::string line = paragraph.substr(at, end - at);
      while (!line.empty() && line.back() == ' ') line.pop_back();
      lines.push_back(std::move(line));
      at = end;
    }
    paragraph.clear();
  };
  for (size_t pos = 0; pos < text.size();) {
    const char32_t c = platform::nextUtf8(text, pos);
    if (c == U'\n') {
      breakUp();
    } else {
      // Each character becomes one byte, so the paragraph's size is its width in columns. Other
      // control characters, such as a tab, turn into blanks.
      paragraph += static_cast<char>(c < U' ' ? ' ' : byteFor(c));
    }
  }
  // The last paragraph has no '\n' to end it.
  breakUp();
  return lines;
}

int noticeScale(int height) { return std::max(1, height / 384); }

// Margin, border and padding are taken off both sides in 1x pixels: a width of 320 at scale 1
// leaves 290, which holds 36 letters. A picture too narrow for one letter still gets a column.
int noticeColumns(int width, int scale) {
  const int inside = width / std::max(scale, 1) - 2 * (kMargin + kBorder + kPadAcross);
  return std::clamp(inside / kNoticeGlyphWidth, 1, kNoticeLongestLine);
}

// One line of 10 letters gives 94 x 24 at 1x and 188 x 48 at scale 2. No lines give an image
// without pixels, which draw() takes as nothing to show.
NoticeImage drawNotice(const std::vector<std::string>& lines, int scale, bool error) {
  NoticeImage image;
  if (lines.empty()) return image;
  size_t longest = 0;
  for (const std::string& line : lines) longest = std::max(longest, line.size());
  const int n = std::max(scale, 1);
  const int width = 2 * (kBorder + kPadAcross) + static_cast<int>(longest) * kNoticeGlyphWidth;
  const int height = 2 * (kBorder + kPadDown) + static_cast<int>(lines.size()) * kNoticeGlyphHeight;
  image.width = width * n;
  image.height = height * n;
  // At 1x first, then each pixel made an n x n block.
  std::vector<uint32_t> small(static_cast<size_t>(width) * static_cast<size_t>(height), error ? kErrorPanel : kPanel);
  auto at = [&](int x, int y) -> uint32_t& { return small[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; };
  for (int x = 0; x < width; ++x) at(x, 0) = at(x, height - 1) = kBorderColour;
  for (int y = 0; y < height; ++y) at(0, y) = at(width - 1, y) = kBorderColour;
  for (size_t row = 0; row < lines.size(); ++row) {
    const int top = kBorder + kPadDown + static_cast<int>(row) * kNoticeGlyphHeight;
    for (size_t column = 0; column < lines[row].size(); ++column) {
      const std::array<uint8_t, 16> glyph = platform::textFontGlyph(static_cast<uint8_t>(lines[row][column]));
      const int left = kBorder + kPadAcross + static_cast<int>(column) * kNoticeGlyphWidth;
      for (int y = 0; y < kNoticeGlyphHeight; ++y) {
        for (int x = 0; x < kNoticeGlyphWidth; ++x) {
          // The top bit of a glyph's row is its leftmost pixel, so 0xC0 lights columns 0 and 1.
          if (glyph[static_cast<size_t>(y)] & (0x80 >> x)) at(left + x, top + y) = kLetters;
        }
      }
    }
  }
  image.argb.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
  for (int y = 0; y < image.height; ++y) {
    // Whole division repeats the source: at n = 2, output rows 0 and 1 both read row 0.
    const uint32_t* from = &small[static_cast<size_t>(y / n) * static_cast<size_t>(width)];
    uint32_t* to = &image.argb[static_cast<size_t>(y) * static_cast<size_t>(image.width)];
    for (int x = 0; x < image.width; ++x) to[x] = from[x / n];
  }
  return image;
}

// In a picture 400 high at y 0, a notice 24 high at scale 1 goes at 360. One too tall for the
// picture starts at its top edge and runs past the bottom.
NoticeSpot noticeSpot(const PictureSpot& spot, int width, int height, int scale) {
  const int y = spot.y + spot.height - height - kNoticeGlyphHeight * std::max(scale, 1);
  return {spot.x + (spot.width - width) / 2, std::max(y, spot.y)};
}

// Only the wording is stored here; the next draw() sees that it differs from what the texture
// holds and rebuilds it.
bool NoticeOverlay::say(std::string text, bool error) {
  if (text == text_ && error == error_) return false;
  text_ = std::move(text);
  error_ = error;
  return true;
}

void NoticeOverlay::draw(SDL_Renderer* renderer, const PictureSpot& spot) {
  if (text_.empty()) return;
  const int scale = noticeScale(spot.height);
  const int columns = noticeColumns(spot.width, scale);
  // The texture depends on the text, panel, scale and columns, not on the position, so a picture
  // that merely moves reuses it.
  if (texture_ == nullptr || text_ != drawnText_ || error_ != drawnError_ || scale != drawnScale_ ||
      columns != drawnColumns_) {
    destroy();
    const NoticeImage image = drawNotice(noticeLines(text_, columns), scale, error_);
    if (image.argb.empty()) return;
    texture_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, image.width,
                                 image.height);
    if (texture_ == nullptr) return;
    if (SDL_UpdateTexture(texture_, nullptr, image.argb.data(), image.width * static_cast<int>(sizeof(uint32_t))) != 0) {
      destroy();
      return;
    }
    // The opaque pixels replace what lies under them, so a repeated draw gives the same result.
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    // These are recorded only once the texture is filled; after a failure it stays null and the
    // next draw() tries again.
    drawnText_ = text_;
    drawnError_ = error_;
    drawnScale_ = scale;
    drawnColumns_ = columns;
    width_ = image.width;
    height_ = image.height;
  }
  const NoticeSpot at = noticeSpot(spot, width_, height_, scale);
  const SDL_Rect target{at.x, at.y, width_, height_};
  SDL_RenderCopy(renderer, texture_, nullptr, &target);
}

// What the notice says is kept, so a later draw() makes the texture anew. Calling this twice does
// no harm, as the pointer is cleared.
void NoticeOverlay::destroy() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
  drawnText_.clear();
}

}  // namespace host
