// The clip (clip.h): the GIF writer and its LZW coder, and the clip's
// timeline of centiseconds.
//
// The GIF as written:
//   "GIF89a", the logical screen (640 x 480, a global table of 16 colours of
//   8 bits: flags F3h), the first frame's colours, the NETSCAPE2.0 block
//   (loop for ever); then for each frame a graphic control block (do not
//   dispose, the delay in centiseconds), the image descriptor of the
//   changed rectangle (flags 83h and 16 colours when the frame has a table
//   of its own), the LZW minimum code size 4 and the coded pixels in
//   sub-blocks of at most 255 bytes; then the trailer 3Bh.
// The LZW coder: codes 0..15 the attributes, 16 clear, 17 end, new strings
// from 18; 5 bits wide at first, a bit more once a string takes the code
// 2^width (the decoder follows one code behind, so both widen after the
// same code), at most 12; a clear once code 4095 is taken. Codes are packed
// from the least significant bit.
#include "host/kit/clip.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace host {
namespace {

constexpr int kWidth = platform::kScreenWidth;
constexpr int kHeight = platform::kScreenHeight;
constexpr size_t kPixels = size_t{kWidth} * kHeight;
constexpr uint32_t kShortest = 2;           // centiseconds
constexpr uint64_t kCentisecond = 10'000;   // microseconds

bool sameColour(platform::Rgb a, platform::Rgb b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

bool sameColours(const ClipColours& a, const ClipColours& b) {
  return std::equal(a.begin(), a.end(), b.begin(), sameColour);
}

// Row `y` of a frame as 640 attributes, through `scratch` when the frame
// lacks it (rows past its height as 0) or is not 640 wide.
const uint8_t* rowOf(const platform::Frame& frame, int y, std::array<uint8_t, kWidth>& scratch) {
  if (frame.width == kWidth && y < frame.height && frame.pixels.size() >= size_t{kWidth} * frame.height) {
    return frame.pixels.data() + size_t{kWidth} * y;
  }
  scratch.fill(0);
  if (y < frame.height) {
    const size_t from = size_t(frame.width) * y;
    const size_t count = std::min<size_t>(kWidth, frame.width);
    if (from + count <= frame.pixels.size()) std::memcpy(scratch.data(), frame.pixels.data() + from, count);
  }
  return scratch.data();
}

// Which attribute of one picture shows the colour of which of another:
// same[a][b] when colour a of the first is colour b of the second.
struct ColourMatch {
  std::array<std::array<bool, 16>, 16> same{};
  bool identical = true;  // the two tables are equal
  ColourMatch(const ClipColours& a, const ClipColours& b) {
    for (int i = 0; i < 16; ++i) {
      for (int j = 0; j < 16; ++j) same[i][j] = sameColour(a[i], b[j]);
      identical = identical && sameColour(a[i], b[i]);
    }
  }
  bool differ(uint8_t a, uint8_t b) const { return !same[a & 15][b & 15]; }
};

// The columns [left, right) of a row pair whose pixels show other colours,
// or left == right when none does.
std::pair<int, int> changedColumns(const uint8_t* before, const uint8_t* after, const ColourMatch& match) {
  if (match.identical && std::memcmp(before, after, kWidth) == 0) return {0, 0};
  int left = 0;
  while (left < kWidth && !match.differ(before[left], after[left])) ++left;
  if (left == kWidth) return {0, 0};
  int right = kWidth;
  while (!match.differ(before[right - 1], after[right - 1])) --right;
  return {left, right};
}

struct Box {
  int left = kWidth, top = kHeight, right = 0, bottom = 0;  // right and bottom past the box
  bool empty() const { return right <= left; }
};

Box changedBox(const platform::Frame& before, const ClipColours& beforeColours, const platform::Frame& after,
               const ClipColours& afterColours) {
  const ColourMatch match(beforeColours, afterColours);
  std::array<uint8_t, kWidth> scratchBefore, scratchAfter;
  Box box;
  for (int y = 0; y < kHeight; ++y) {
    const auto [left, right] =
        changedColumns(rowOf(before, y, scratchBefore), rowOf(after, y, scratchAfter), match);
    if (left == right) continue;
    box.left = std::min(box.left, left);
    box.right = std::max(box.right, right);
    if (box.top == kHeight) box.top = y;
    box.bottom = y + 1;
  }
  return box;
}

void putWord(std::vector<uint8_t>& out, int value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void putColours(std::vector<uint8_t>& out, const ClipColours& colours) {
  for (const platform::Rgb& c : colours) out.insert(out.end(), {c.red, c.green, c.blue});
}

// Codes packed from the least significant bit into sub-blocks of at most
// 255 bytes, each after its length; end() adds the empty block that closes
// them.
class CodePacker {
 public:
  explicit CodePacker(std::vector<uint8_t>& out) : out_(out), lengthAt_(out.size()) { out_.push_back(0); }

  void put(uint32_t code, int width) {
    bits_ |= code << held_;
    held_ += width;
    while (held_ >= 8) {
      putByte(static_cast<uint8_t>(bits_));
      bits_ >>= 8;
      held_ -= 8;
    }
  }

  void end() {
    if (held_ > 0) putByte(static_cast<uint8_t>(bits_));
    if (out_[lengthAt_] != 0) out_.push_back(0);  // an open empty block closes them already
  }

 private:
  void putByte(uint8_t byte) {
    if (out_[lengthAt_] == 255) {
      lengthAt_ = out_.size();
      out_.push_back(0);
    }
    out_.push_back(byte);
    ++out_[lengthAt_];
  }

  std::vector<uint8_t>& out_;
  size_t lengthAt_;
  uint32_t bits_ = 0;
  int held_ = 0;
};

constexpr int kMinimumCodeSize = 4;
constexpr uint32_t kClearCode = 16;
constexpr uint32_t kEndCode = 17;
constexpr uint32_t kFirstString = 18;
constexpr uint32_t kCodes = 4096;

// The pixels of `box` in `frame`, LZW-coded; `strings` is the coder's table
// (the code of each string followed by each attribute, 0 for none).
void encodePixels(std::vector<uint8_t>& out, std::vector<uint16_t>& strings, const platform::Frame& frame, Box box) {
  strings.assign(size_t{kCodes} * 16, 0);
  out.push_back(kMinimumCodeSize);
  CodePacker packer(out);
  int width = kMinimumCodeSize + 1;
  uint32_t next = kFirstString;
  packer.put(kClearCode, width);
  std::array<uint8_t, kWidth> scratch;
  uint32_t prefix = kCodes;  // none yet
  for (int y = box.top; y < box.bottom; ++y) {
    const uint8_t* row = rowOf(frame, y, scratch);
    for (int x = box.left; x < box.right; ++x) {
      const uint32_t pixel = row[x] & 15u;
      if (prefix == kCodes) {
        prefix = pixel;
        continue;
      }
      uint16_t& string = strings[prefix * 16 + pixel];
      if (string != 0) {
        prefix = string;
        continue;
      }
      packer.put(prefix, width);
      string = static_cast<uint16_t>(next);
      if (next >= (1u << width)) ++width;
      if (++next == kCodes) {
        packer.put(kClearCode, width);
        std::fill(strings.begin(), strings.end(), 0);
        width = kMinimumCodeSize + 1;
        next = kFirstString;
      }
      prefix = pixel;
    }
  }
  packer.put(prefix, width);
  // The decoder takes a string for the last code too before it reads the end.
  if (next >= (1u << width) && width < 12) ++width;
  packer.put(kEndCode, width);
  packer.end();
}

}  // namespace

// ---- GifWriter -------------------------------------------------------------------

GifWriter::GifWriter(Sink sink) : sink_(std::move(sink)) {}

bool GifWriter::showsLast(const platform::Frame& frame, const ClipColours& colours) const {
  return frames_ > 0 && changedBox(last_, lastColours_, frame, colours).empty();
}

void GifWriter::put(std::span<const uint8_t> bytes) {
  if (failed_) return;
  if (!sink_(bytes)) {
    failed_ = true;
    return;
  }
  bytes_ += bytes.size();
}

void GifWriter::add(const platform::Frame& frame, const ClipColours& colours) {
  if (finished_ || failed_) return;
  if (!timed_) lasts(kShortest);
  if (failed_) return;
  waiting_.clear();
  Box box;
  if (frames_ == 0) {
    static constexpr uint8_t kSignature[] = {'G', 'I', 'F', '8', '9', 'a'};
    waiting_.assign(std::begin(kSignature), std::end(kSignature));
    putWord(waiting_, kWidth);
    putWord(waiting_, kHeight);
    waiting_.insert(waiting_.end(), {0xF3, 0, 0});
    putColours(waiting_, colours);
    static constexpr uint8_t kLoop[] = {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0',
                                        3, 1, 0, 0, 0};
    waiting_.insert(waiting_.end(), std::begin(kLoop), std::end(kLoop));
    tableColours_ = colours;
    box = {0, 0, kWidth, kHeight};
  } else {
    box = changedBox(last_, lastColours_, frame, colours);
    if (box.empty()) box = {0, 0, 1, 1};  // a frame of its own all the same
  }
  delayAt_ = waiting_.size() + 4;
  waiting_.insert(waiting_.end(), {0x21, 0xF9, 4, 0x04, 0, 0, 0, 0});
  waiting_.push_back(0x2C);
  putWord(waiting_, box.left);
  putWord(waiting_, box.top);
  putWord(waiting_, box.right - box.left);
  putWord(waiting_, box.bottom - box.top);
  if (sameColours(colours, tableColours_)) {
    waiting_.push_back(0);
  } else {
    waiting_.push_back(0x83);
    putColours(waiting_, colours);
  }
  encodePixels(waiting_, codes_, frame, box);

  // The last frame, as the picture shows it now.
  last_.width = kWidth;
  last_.height = kHeight;
  last_.pixels.resize(kPixels);
  std::array<uint8_t, kWidth> scratch;
  for (int y = 0; y < kHeight; ++y) {
    std::memcpy(last_.pixels.data() + size_t{kWidth} * y, rowOf(frame, y, scratch), kWidth);
  }
  lastColours_ = colours;
  ++frames_;
  timed_ = false;
}

void GifWriter::lasts(uint32_t centiseconds) {
  if (timed_ || finished_ || failed_) return;
  const uint32_t delay = std::clamp<uint32_t>(centiseconds, kShortest, 65535);
  waiting_[delayAt_] = static_cast<uint8_t>(delay & 0xFF);
  waiting_[delayAt_ + 1] = static_cast<uint8_t>(delay >> 8);
  put(waiting_);
  waiting_.clear();
  timed_ = true;
}

void GifWriter::finish() {
  if (finished_ || failed_) return;
  if (frames_ > 0) {
    lasts(kShortest);
    static constexpr uint8_t kTrailer[] = {0x3B};
    put(kTrailer);
  }
  finished_ = true;
}

// ---- Clip ------------------------------------------------------------------------

Clip::Clip()
    : writer_([this](std::span<const uint8_t> bytes) {
        kept_.insert(kept_.end(), bytes.begin(), bytes.end());
        return true;
      }) {}

Clip::Clip(GifWriter::Sink sink) : writer_(std::move(sink)) {}

uint32_t Clip::centisecondOf(uint64_t at) const {
  const uint64_t since = std::min(at > start_ ? at - start_ : 0, kLongest);
  return static_cast<uint32_t>((since + kCentisecond / 2) / kCentisecond);
}

void Clip::enter(const platform::Frame& frame, const ClipColours& colours, uint32_t at) {
  writer_.lasts(at - lastAt_);
  writer_.add(frame, colours);
  lastAt_ = at;
}

void Clip::enterWaiting(uint32_t at) {
  enter(waiting_, waitingColours_, at);
  haveWaiting_ = false;
}

bool Clip::show(const platform::Frame& frame, const ClipColours& colours, uint64_t at) {
  if (!recording()) return false;
  if (!started_) {
    started_ = true;
    start_ = at;
    writer_.add(frame, colours);
    return recording();
  }
  if (at >= start_ + kLongest) {
    ended_ = true;
    end(centisecondOf(start_ + kLongest));
    return false;
  }
  const uint32_t now = centisecondOf(at);
  const uint32_t settled = lastAt_ + kShortest;  // the earliest the next frame may start
  if (haveWaiting_) {
    const bool likeWaiting = changedBox(waiting_, waitingColours_, frame, colours).empty();
    if (now < settled) {
      if (!likeWaiting) {
        if (writer_.showsLast(frame, colours)) {
          haveWaiting_ = false;  // back to the last frame before the waiting one showed 2 cs
        } else {
          waiting_ = frame;
          waitingColours_ = colours;
        }
      }
      return true;
    }
    // Still shown when its 2 cs came, the waiting frame starts then; else it
    // is left out.
    if (likeWaiting || now >= settled + kShortest) enterWaiting(settled);
    haveWaiting_ = false;
  }
  if (writer_.showsLast(frame, colours)) return recording();
  if (now < lastAt_ + kShortest) {
    waiting_ = frame;
    waitingColours_ = colours;
    haveWaiting_ = true;
    return true;
  }
  enter(frame, colours, now);
  return recording();
}

bool Clip::passTime(uint64_t now) {
  if (!recording()) return false;
  if (started_ && now >= start_ + kLongest) {
    ended_ = true;
    end(centisecondOf(start_ + kLongest));
    return false;
  }
  return true;
}

void Clip::stop(uint64_t at) {
  if (!recording()) return;
  end(centisecondOf(at));
}

void Clip::end(uint32_t at) {
  if (started_) {
    if (haveWaiting_ && at >= lastAt_ + 2 * kShortest) enterWaiting(lastAt_ + kShortest);
    haveWaiting_ = false;
    writer_.lasts(std::max(at - std::min(at, lastAt_), kShortest));
  }
  writer_.finish();
  stopped_ = true;
}

}  // namespace host
