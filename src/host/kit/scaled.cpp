// The picture at the size it is shown (scaled.h).
#include "host/kit/scaled.h"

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
// The arrow's outline and fill: black and white read the same in any
// channel order.
constexpr uint32_t kArrowOutline = 0xFF000000u, kArrowFill = 0xFFFFFFFFu;

// The frame row of the arrow's tip (the text mode's 400 rows stand for the
// display's 480).
int tipRow(const PointerTip& tip, int frameHeight) { return tip.y * frameHeight / kDisplayRows; }

bool arrowOnRow(const std::optional<PointerTip>& tip, int frameHeight, int row) {
  if (!tip) return false;
  const int top = tipRow(*tip, frameHeight);
  return row >= top && row < top + kArrowRows;
}

// The weighted mean of `count` pixels `stride` apart, each channel rounded.
uint32_t mix(const uint32_t* pixels, size_t stride, const uint16_t* weights, int count) {
  uint32_t lowAndThird = 0, second = 0;
  for (int k = 0; k < count; ++k) {
    const uint32_t p = pixels[static_cast<size_t>(k) * stride];
    lowAndThird += (p & 0x00FF00FFu) * weights[k];
    second += (p & 0x0000FF00u) * weights[k];
  }
  lowAndThird = ((lowAndThird + 0x00800080u) >> 8) & 0x00FF00FFu;
  second = ((second + 0x00008000u) >> 8) & 0x0000FF00u;
  return 0xFF000000u | lowAndThird | second;
}

// The same for two pixels, the first weighing `first` (the most common
// case, above 1x: an output pixel on an edge between two frame pixels).
inline uint32_t mixTwo(uint32_t a, uint32_t b, uint32_t first) {
  const uint32_t other = kAreaWhole - first;
  const uint32_t lowAndThird =
      (((a & 0x00FF00FFu) * first + (b & 0x00FF00FFu) * other + 0x00800080u) >> 8) & 0x00FF00FFu;
  const uint32_t second = (((a & 0x0000FF00u) * first + (b & 0x0000FF00u) * other + 0x00008000u) >> 8) & 0x0000FF00u;
  return 0xFF000000u | lowAndThird | second;
}

// The output pixels [first, end) that source pixels [from, to) of `sources`
// reach, scaling them to `outputs`.
std::pair<int, int> reached(int from, int to, int sources, int outputs) {
  const int first = static_cast<int>(static_cast<int64_t>(from) * outputs / sources);
  const int end = static_cast<int>((static_cast<int64_t>(to) * outputs + sources - 1) / sources);
  return {first, end};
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

bool ScaledPicture::prepare(const platform::Frame& frame, ScaledSize size) {
  size.prescale = std::max(size.prescale, 1);
  size.smooth = size.smooth && size.width > 0 && size.height > 0;
  if (!size.smooth) {
    size.width = frame.width * size.prescale;
    size.height = frame.height * size.prescale;
  }
  if (frame.width == frameWidth_ && frame.height == frameHeight_ && size == size_ && !pixels_.empty()) return false;
  frameWidth_ = frame.width;
  frameHeight_ = frame.height;
  size_ = size;
  outputWidth_ = size.width;
  outputHeight_ = size.height;
  pixels_.assign(static_cast<size_t>(outputWidth_) * static_cast<size_t>(outputHeight_), 0xFF000000u);
  row_.assign(static_cast<size_t>(frame.width), 0);
  if (size.smooth) {
    columns_ = areaTaps(frame.width, outputWidth_);
    rows_ = areaTaps(frame.height, outputHeight_);
    across_.assign(static_cast<size_t>(frame.height) * static_cast<size_t>(outputWidth_), 0);
  } else {
    columns_ = {};
    rows_ = {};
    across_.clear();
  }
  return true;
}

PixelRect ScaledPicture::update(const platform::Frame& frame, const std::array<uint32_t, 16>& words,
                                const std::optional<PointerTip>& pointer, ScaledSize size,
                                const std::vector<RowBand>& changed, std::pair<int, int> columns) {
  if (frame.width <= 0 || frame.height <= 0 ||
      frame.pixels.size() < static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height)) {
    return {};
  }
  if (prepare(frame, size) || words != words_) whole_ = true;
  words_ = words;

  // The rows that differ from what the pixels hold: those that changed,
  // and those under the pointer before and now (across the whole width).
  rowChanged_.assign(static_cast<size_t>(frame.height), whole_);
  for (const RowBand& band : changed) {
    const int end = std::min(band.first + band.count, frame.height);
    for (int y = std::max(band.first, 0); y < end; ++y) rowChanged_[static_cast<size_t>(y)] = true;
  }
  const bool pointed = pointer_.has_value() || pointer.has_value();
  int left = std::clamp(columns.first, 0, frame.width);
  int end = std::clamp(columns.second, left, frame.width);
  if (whole_ || pointed) {
    left = 0;
    end = frame.width;
  }
  const auto differs = [&](int y) {
    return rowChanged_[static_cast<size_t>(y)] || arrowOnRow(pointer_, frame.height, y) ||
           arrowOnRow(pointer, frame.height, y);
  };
  PixelRect written;
  for (int y = 0; y < frame.height && left < end;) {
    if (!differs(y)) {
      ++y;
      continue;
    }
    int last = y + 1;
    while (last < frame.height && differs(last)) ++last;
    const PixelRect band = convertRows(frame, pointer, y, last, left, end);
    if (written.empty()) {
      written = band;
    } else if (!band.empty()) {
      const int bottom = std::max(written.y + written.height, band.y + band.height);
      written.y = std::min(written.y, band.y);
      written.height = bottom - written.y;
    }
    y = last;
  }
  pointer_ = pointer;
  whole_ = false;
  return written;
}

// Rows first..last-1 of the frame, columns left..end-1, with the arrow over
// them, into the pixels: at the whole multiple, or averaged over the output
// pixels they cover. Returns the output pixels written.
PixelRect ScaledPicture::convertRows(const platform::Frame& frame, const std::optional<PointerTip>& pointer,
                                     int first, int last, int left, int end) {
  rowsConverted_ += static_cast<uint64_t>(last - first);
  const size_t width = static_cast<size_t>(outputWidth_);
  if (size_.smooth) {
    const auto [x0, x1] = reached(left, end, frame.width, outputWidth_);
    // The frame's columns those output columns cover.
    const AreaTaps::Span& leftmost = columns_.spans[static_cast<size_t>(x0)];
    const AreaTaps::Span& rightmost = columns_.spans[static_cast<size_t>(x1 - 1)];
    for (int y = first; y < last; ++y) {
      colourRow(frame, pointer, y, leftmost.first, rightmost.first + rightmost.count);
      uint32_t* out = across_.data() + static_cast<size_t>(y) * width;
      for (int x = x0; x < x1; ++x) {
        const AreaTaps::Span span = columns_.spans[static_cast<size_t>(x)];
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
    // The output rows these frame rows reach, each the average of the rows
    // of across_ it covers.
    const auto [top, bottom] = reached(first, last, frame.height, outputHeight_);
    for (int y = top; y < bottom; ++y) {
      uint32_t* out = pixels_.data() + static_cast<size_t>(y) * width;
      const AreaTaps::Span span = rows_.spans[static_cast<size_t>(y)];
      const uint32_t* from = across_.data() + static_cast<size_t>(span.first) * width;
      const uint16_t* weights = &rows_.weights[span.weights];
      if (span.count == 1) {
        std::memcpy(out + x0, from + x0, static_cast<size_t>(x1 - x0) * sizeof(uint32_t));
      } else if (span.count == 2) {
        const uint32_t* below = from + width;
        for (int x = x0; x < x1; ++x) out[x] = mixTwo(from[x], below[x], weights[0]);
      } else {
        for (int x = x0; x < x1; ++x) out[x] = mix(from + x, width, weights, span.count);
      }
    }
    return {x0, top, x1 - x0, bottom - top};
  }
  const int n = size_.prescale;
  for (int y = first; y < last; ++y) {
    colourRow(frame, pointer, y, left, end);
    uint32_t* top = pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(n) * width;
    if (n == 1) {
      std::memcpy(top + left, row_.data() + left, static_cast<size_t>(end - left) * sizeof(uint32_t));
    } else {
      for (int x = left; x < end; ++x) std::fill_n(top + static_cast<size_t>(x) * static_cast<size_t>(n), n, row_[static_cast<size_t>(x)]);
    }
    for (int k = 1; k < n; ++k) {
      std::memcpy(top + static_cast<size_t>(k) * width + static_cast<size_t>(left * n), top + left * n,
                  static_cast<size_t>((end - left) * n) * sizeof(uint32_t));
    }
  }
  return {left * n, first * n, (end - left) * n, (last - first) * n};
}

// Columns left..end-1 of row y of the frame through the colours, with the
// arrow over them, into row_.
void ScaledPicture::colourRow(const platform::Frame& frame, const std::optional<PointerTip>& pointer, int y, int left,
                              int end) {
  const uint8_t* source = frame.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(frame.width);
  for (int x = left; x < end; ++x) row_[static_cast<size_t>(x)] = words_[source[x] & 15];
  if (!arrowOnRow(pointer, frame.height, y)) return;
  const std::string_view shape = kArrow[static_cast<size_t>(y - tipRow(*pointer, frame.height))];
  for (size_t dx = 0; dx < shape.size(); ++dx) {
    const int px = pointer->x + static_cast<int>(dx);
    if (shape[dx] == ' ' || px < left || px >= end) continue;
    row_[static_cast<size_t>(px)] = shape[dx] == 'X' ? kArrowOutline : kArrowFill;
  }
}

}  // namespace host
