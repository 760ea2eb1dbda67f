// The notice over the picture: what the host tells the user (a snapshot
// saved or refused, a surface dropped, a clip, a warning, a run-time
// error's report) drawn in the window after the frame, near the bottom of
// the picture, so that it is seen in full screen too, where the title is
// hidden. It is the window's own drawing: the program's screen, its
// snapshots and clips never hold it.
//
// The letters are the machine's own 8 x 16 text font (platform/display.h)
// at a whole multiple, white on an opaque panel: crisp at every size, and
// drawing the panel again over itself changes nothing (the software
// renderer copies only the picture's rows that changed, and the notice is
// drawn over them again). An error's panel is red. Callers may rely on:
// - noticeLines breaks a text into lines that fit, at blanks where it can;
// - drawNotice is the very picture draw() puts on the output, at
//   noticeSpot, so a test can look for it in a capture;
// - nothing fails: a texture that cannot be made shows no notice.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/window/picture.h"

namespace host {

// The font's cell, in pixels at 1x.
inline constexpr int kNoticeGlyphWidth = 8;
inline constexpr int kNoticeGlyphHeight = 16;
// The most characters a line holds, however wide the picture.
inline constexpr int kNoticeLongestLine = 76;

// `text` (UTF-8) as lines of code page 437 of at most `columns` characters:
// each line of the text ('\n') on lines of its own, broken at blanks, a word
// longer than a line cut. A character code page 437 lacks is drawn as the
// one nearest it ("▶" as "►", "●" as "•"), else as '?'.
std::vector<std::string> noticeLines(std::string_view text, int columns);

// The letters' multiple for a picture `height` output pixels tall: 1 up to
// 767 rows, 2 from 768 (a full screen of 1366 x 768), 3 from 1152.
int noticeScale(int height);

// How many characters a line may hold over a picture `width` output pixels
// wide, at `scale`.
int noticeColumns(int width, int scale);

// The notice as pixels: `lines` at `scale` on the panel, with its border.
struct NoticeImage {
  int width = 0, height = 0;
  std::vector<uint32_t> argb;  // 0xAARRGGBB, row by row, every pixel opaque
  bool operator==(const NoticeImage&) const = default;
};
NoticeImage drawNotice(const std::vector<std::string>& lines, int scale, bool error);

// Where a notice `width` x `height` goes over the picture at `spot`: across
// its middle, one text row (at the notice's scale) above its bottom edge.
struct NoticeSpot {
  int x, y;
  bool operator==(const NoticeSpot&) const = default;
};
NoticeSpot noticeSpot(const PictureSpot& spot, int width, int height, int scale);

// The notice as the window keeps it: what it says, and its texture.
class NoticeOverlay {
 public:
  NoticeOverlay() = default;
  NoticeOverlay(const NoticeOverlay&) = delete;
  NoticeOverlay& operator=(const NoticeOverlay&) = delete;
  ~NoticeOverlay() { destroy(); }

  // What the notice says from now on ("": nothing); `error` for a red
  // panel. True when that differs from what it said.
  bool say(std::string text, bool error);
  bool saying() const { return !text_.empty(); }

  // Draws the notice over the picture at `spot` in the renderer's output.
  void draw(SDL_Renderer* renderer, const PictureSpot& spot);
  // Puts the texture away (before its renderer goes).
  void destroy();

 private:
  std::string text_;
  bool error_ = false;
  // What the texture holds.
  SDL_Texture* texture_ = nullptr;
  std::string drawnText_;
  bool drawnError_ = false;
  int drawnScale_ = 0, drawnColumns_ = 0;
  int width_ = 0, height_ = 0;
};

}  // namespace host
