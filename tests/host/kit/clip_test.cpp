// The clip: the GIF it makes, read back with giflib, shows the frames it was
// given at the times they were presented (whole centiseconds, none under 2),
// merges what did not change, encodes only the rectangle that did, and ends
// by itself at 60 s.
#include "host/kit/clip.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "support/gif_frames.h"

namespace {

// The positions and sizes written out below count on a screen 640 wide: a box from column 600 to
// the right edge is expected to be 40 columns.
constexpr int kWidth = platform::kScreenWidth;
constexpr int kHeight = platform::kScreenHeight;

// Red rises by 16 per attribute, so at shift 0 no two attributes share a colour and a mistaken
// attribute shows up in the decoded RGB; attribute 5 is (80, 175, 25).
host::ClipColours colours(uint8_t shift = 0) {
  host::ClipColours c{};
  for (int i = 0; i < 16; ++i) {
    c[i] = {static_cast<uint8_t>(i * 16 + shift), static_cast<uint8_t>(255 - i * 16), static_cast<uint8_t>(i * 5)};
  }
  return c;
}

// A picture of attribute `background` with a box of `attribute`.
platform::Frame picture(uint8_t background, int left = 0, int top = 0, int width = 0, int height = 0,
                        uint8_t attribute = 0) {
  // The box is written without clipping, so it must lie within the screen; the default size of 0
  // by 0 draws none.
  platform::Frame frame{kWidth, kHeight, std::vector<uint8_t>(size_t{kWidth} * kHeight, background)};
  for (int y = top; y < top + height; ++y) {
    for (int x = left; x < left + width; ++x) frame.pixels[size_t{kWidth} * y + x] = attribute;
  }
  return frame;
}

// The picture in RGB, as a decoded GIF holds it.
std::vector<uint8_t> rgbOf(const platform::Frame& frame, const host::ClipColours& c) {
  std::vector<uint8_t> rgb(size_t{kWidth} * kHeight * 3, 0);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // A frame shorter than the screen is filled up with attribute 0 in its own colour, not with
      // black: for 400 rows, those from 400 down show c[0].
      const uint8_t a = y < frame.height ? frame.pixels[size_t{kWidth} * y + x] : 0;
      uint8_t* to = rgb.data() + (size_t{kWidth} * y + x) * 3;
      to[0] = c[a].red;
      to[1] = c[a].green;
      to[2] = c[a].blue;
    }
  }
  return rgb;
}

// An error is only noted here, since a function that returns a value cannot use ASSERT; callers
// assert the number of frames before they index them.
testsupport::GifPictures decoded(const host::Clip& clip) {
  testsupport::GifPictures pictures = testsupport::decodeGif(clip.kept());
  EXPECT_EQ(pictures.error, "");
  return pictures;
}

std::vector<int> delaysOf(const testsupport::GifPictures& pictures) {
  std::vector<int> delays;
  for (const testsupport::GifFrame& f : pictures.frames) delays.push_back(f.delay);
  return delays;
}

// ---- the timeline ----------------------------------------------------------------

struct Presented {
  uint64_t at;    // microseconds
  char picture;   // 'A'.. a picture of its own
};

// One run of a clip: `shown` must be in order of time, `stop` is in microseconds on the same
// clock, and `pictures` and `delays` have one entry per frame of the GIF, the delays in
// centiseconds.
struct TimelineCase {
  const char* what;
  std::vector<Presented> shown;
  uint64_t stop;
  std::string pictures;  // the frames of the GIF
  std::vector<int> delays;
};

// Each delay is the difference of two times rounded to the nearest centisecond, so rounding never
// adds up. In the first case 0, 33'333, 66'667, 100'000 and 133'333 round to 0, 3, 7, 10 and 13,
// which gives 3, 4, 3, 3. In the second, C rounds to 3, only 1 after B at 2, and D at 5 replaces
// it before its 2 cs have come.
const std::vector<TimelineCase> kTimelines = {
    {"30 frames a second: every frame, the remainder carried over",
     {{0, 'A'}, {33'333, 'B'}, {66'667, 'C'}, {100'000, 'D'}}, 133'333, "ABCD", {3, 4, 3, 3}},
    {"60 frames a second: a frame within 2 cs of the one before is left out",
     {{0, 'A'}, {16'667, 'B'}, {33'334, 'C'}, {50'001, 'D'}, {66'668, 'E'}, {83'335, 'F'}, {100'002, 'G'}},
     116'669, "ABDEG", {2, 3, 2, 3, 2}},
    {"a frame still shown when its 2 cs have come enters the clip then",
     {{0, 'A'}, {10'000, 'B'}, {50'000, 'C'}}, 100'000, "ABC", {2, 3, 5}},
    {"the last frame is kept though it came within 2 cs",
     {{0, 'A'}, {10'000, 'B'}}, 100'000, "AB", {2, 8}},
    {"back to the frame before within 2 cs: nothing to show",
     {{0, 'A'}, {10'000, 'B'}, {12'000, 'A'}}, 100'000, "A", {10}},
    {"the same picture again is one longer frame",
     {{0, 'A'}, {20'000, 'A'}, {40'000, 'B'}, {41'000, 'B'}, {90'000, 'B'}}, 150'000, "AB", {4, 11}},
    {"a stop at once still lasts 2 cs", {{5'000'000, 'A'}}, 5'000'000, "A", {2}},
};

TEST(Clip, KeepsTheRealTimeInWholeCentisecondsOfTwoAtLeast) {
  // Each letter has its box in a place and an attribute of its own: A is attribute 1 at column 0,
  // C is attribute 3 at column 16. Two frames swapped or merged by mistake therefore differ in the
  // comparison.
  const auto pictureOf = [](char name) { return picture(0, 8 * (name - 'A'), 0, 8, 8, 1 + (name - 'A')); };
  for (const TimelineCase& c : kTimelines) {
    host::Clip clip;
    for (const Presented& p : c.shown) EXPECT_TRUE(clip.show(pictureOf(p.picture), colours(), p.at)) << c.what;
    clip.stop(c.stop);
    EXPECT_FALSE(clip.recording());
    // A clip stopped from outside is over but not ended(), which is kept for the one that reached
    // its longest time.
    EXPECT_FALSE(clip.ended()) << c.what;
    const testsupport::GifPictures gif = decoded(clip);
    EXPECT_EQ(delaysOf(gif), c.delays) << c.what;
    ASSERT_EQ(gif.frames.size(), c.pictures.size()) << c.what;
    EXPECT_EQ(clip.frames(), static_cast<int>(c.pictures.size())) << c.what;
    for (size_t i = 0; i < c.pictures.size(); ++i) {
      // The decoded frame is compared as a whole screen, so a changed rectangle laid in the wrong
      // place fails as surely as a wrong colour.
      EXPECT_TRUE(gif.frames[i].rgb == rgbOf(pictureOf(c.pictures[i]), colours())) << c.what << ", frame " << i;
    }
  }
}

TEST(Clip, IsAWholeLoopingGifOfTheScreenInTheColoursShown) {
  host::Clip clip;
  const platform::Frame first = picture(3, 10, 20, 30, 40, 12);
  clip.show(first, colours(), 1'000);
  clip.stop(51'000);
  const testsupport::GifPictures gif = decoded(clip);
  EXPECT_EQ(gif.width, kWidth);
  EXPECT_EQ(gif.height, kHeight);
  EXPECT_TRUE(gif.loops);
  ASSERT_EQ(gif.frames.size(), 1u);
  EXPECT_TRUE(gif.frames[0].rgb == rgbOf(first, colours()));
  EXPECT_EQ(clip.bytes(), clip.kept().size());
  EXPECT_EQ(clip.kept().back(), 0x3B) << "the trailer";
}

// ---- rectangles and colours ------------------------------------------------------

TEST(Clip, EncodesOnlyTheRectangleThatShowsOtherColours) {
  const host::ClipColours base = colours();
  host::ClipColours brighter = base;
  // Attribute 5 is the box's alone, so this changes what shows inside the box and nothing around
  // it.
  brighter[5] = {250, 250, 250};
  const platform::Frame box = picture(0, 100, 50, 20, 10, 5);
  platform::Frame boxes = box;
  for (int y = 300; y < 310; ++y) {
    for (int x = 600; x < kWidth; ++x) boxes.pixels[size_t{kWidth} * y + x] = 7;
  }
  const platform::Frame text{kWidth, 400, std::vector<uint8_t>(size_t{kWidth} * 400, 0)};

  struct Step {
    const char* what;
    // A reference, not a copy: the frames above must outlive the table, and the comparison after
    // the clip reads them again.
    const platform::Frame& frame;
    host::ClipColours colours;
    // The rectangle must hold all the changes at once. In the third step the box at (100, 50)
    // takes a new colour and the one at columns 600 to 639, rows 300 to 309 goes, so it spans 640
    // - 100 = 540 columns and 310 - 50 = 260 rows.
    int left, top, width, height;
    // Whether the frame carries its own colour table. Only the step whose colours differ from the
    // first frame's needs one; going back to those colours uses the shared table again.
    bool ownColours;
  } steps[] = {
      {"the first frame whole", box, base, 0, 0, kWidth, kHeight, false},
      {"a box drawn", boxes, base, 600, 300, 40, 10, false},
      {"a colour changed: where it shows, and the box gone", box, brighter, 100, 50, 540, 260, true},
      {"the colours back: no table of its own", box, base, 100, 50, 20, 10, false},
      {"the text mode's 400 rows: the rest as attribute 0", text, base, 100, 50, 20, 10, false},
  };
  host::Clip clip;
  uint64_t at = 0;
  for (const Step& s : steps) {
    clip.show(s.frame, s.colours, at);
    at += 100'000;
  }
  // Other attributes in colours that show the same: no frame.
  platform::Frame recoloured = text;
  // The top row becomes attribute 1, which the next lines give the colour of attribute 0.
  // Attributes and colours both differ from the last step's, yet no pixel looks different, so
  // comparing either alone would wrongly add a frame.
  std::fill(recoloured.pixels.begin(), recoloured.pixels.begin() + kWidth, 1);
  host::ClipColours recolouredColours = base;
  recolouredColours[1] = base[0];
  clip.show(recoloured, recolouredColours, at);
  clip.stop(at + 100'000);

  const testsupport::GifPictures gif = decoded(clip);
  ASSERT_EQ(gif.frames.size(), std::size(steps));
  // The last step is shown at 400'000 and the recoloured picture at 500'000; merged, they last
  // until the stop at 600'000, which is 20 cs.
  EXPECT_EQ(gif.frames.back().delay, 20) << "the frame that shows the same merged into it";
  for (size_t i = 0; i < std::size(steps); ++i) {
    const Step& s = steps[i];
    const testsupport::GifFrame& f = gif.frames[i];
    EXPECT_EQ((std::vector<int>{f.left, f.top, f.width, f.height}), (std::vector<int>{s.left, s.top, s.width, s.height}))
        << s.what;
    EXPECT_EQ(f.ownColours, s.ownColours) << s.what;
    EXPECT_TRUE(f.rgb == rgbOf(s.frame, s.colours)) << s.what;
  }
}

// The coder against pictures that stretch it: long runs, noise that fills
// its table again and again, and every attribute beside every other.
TEST(GifWriter, PicturesComeBackPixelForPixel) {
  std::vector<platform::Frame> frames;
  frames.push_back(picture(9));
  platform::Frame noise = picture(0);
  uint32_t seed = 12345;
  for (uint8_t& p : noise.pixels) {
    // The attribute is taken from bits 16 to 19 because the low bits of such a generator repeat
    // after a few steps and would make poor noise. The fixed seed gives the same picture on every
    // run.
    seed = seed * 1103515245u + 12345u;
    p = (seed >> 16) & 15;
  }
  frames.push_back(noise);
  platform::Frame stripes = picture(0);
  // Runs of three pixels, moved on by one more attribute with each row of 640, so neighbouring
  // rows do not simply repeat.
  for (size_t i = 0; i < stripes.pixels.size(); ++i) stripes.pixels[i] = static_cast<uint8_t>((i / 3 + i / 640) % 16);
  frames.push_back(stripes);
  frames.push_back(picture(0, 320, 240, 1, 1, 15));  // one pixel from the last: a rectangle of one pixel

  std::vector<uint8_t> bytes;
  // The sink answers true for bytes taken. It holds `bytes` by reference, so that vector has to be
  // declared before the writer.
  host::GifWriter writer([&](std::span<const uint8_t> b) {
    bytes.insert(bytes.end(), b.begin(), b.end());
    return true;
  });
  for (const platform::Frame& f : frames) {
    writer.add(f, colours());
    // Each add needs its lasts before the next add: the delay stands in the control block ahead of
    // the pixels, so a frame cannot go out until its time is known.
    writer.lasts(7);
  }
  writer.add(frames.back(), colours());  // a frame of its own all the same
  writer.lasts(1);                       // shorter than 2 cs: 2
  writer.finish();
  EXPECT_EQ(writer.bytes(), bytes.size());

  const testsupport::GifPictures gif = testsupport::decodeGif(bytes);
  ASSERT_EQ(gif.error, "");
  ASSERT_EQ(gif.frames.size(), frames.size() + 1);
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_TRUE(gif.frames[i].rgb == rgbOf(frames[i], colours())) << "frame " << i;
    EXPECT_EQ(gif.frames[i].delay, 7);
  }
  const testsupport::GifFrame& repeat = gif.frames.back();
  // The repeat changes no pixel, but the writer, unlike the clip, does not merge it; it goes out
  // as a rectangle of one pixel, with its delay of 1 raised to 2.
  EXPECT_EQ((std::vector<int>{repeat.width, repeat.height, repeat.delay}), (std::vector<int>{1, 1, 2}));
  EXPECT_TRUE(repeat.rgb == rgbOf(frames.back(), colours()));
}

// The codes' widths as a decoder reads them: 5 bits after a clear, a bit
// more once its table's next string is 2^width (it takes a string for every
// code but the first after a clear), at most 12. The coded pixels must end
// with the end code in the width the decoder then reads, and nothing after.
TEST(GifWriter, EndsItsCodesWhereADecoderReadsTheEndCode) {
  // Trying every length up to a full row makes the end code fall at many bit positions, among them
  // just before and just after the codes grow wider.
  for (int length = 1; length <= kWidth; ++length) {
    platform::Frame row = picture(0);
    uint32_t seed = static_cast<uint32_t>(length);
    for (int x = 0; x < length; ++x) {
      seed = seed * 1103515245u + 12345u;
      // The attribute is 1 to 15 and never 0, so every one of the `length` pixels differs from the
      // blank picture before, and the coded rectangle is exactly `length` by 1.
      row.pixels[x] = 1 + (seed >> 16) % 15;
    }
    // One entry for each call of the sink, so that the second frame's bytes can be looked at by
    // themselves.
    std::vector<std::vector<uint8_t>> handed;
    host::GifWriter writer([&](std::span<const uint8_t> b) {
      handed.emplace_back(b.begin(), b.end());
      return true;
    });
    writer.add(picture(0), colours());
    writer.lasts(2);
    writer.add(row, colours());
    writer.lasts(2);
    ASSERT_EQ(handed.size(), 2u);
    const std::vector<uint8_t>& frame = handed[1];  // control block, descriptor, then the coded pixels
    // The control block takes 8 bytes and the descriptor 10, so the code size is at 18. That holds
    // only because the colours are the first frame's: a colour table of the frame's own would
    // stand in between.
    ASSERT_EQ(frame[18], 4) << "the minimum code size";
    std::vector<uint8_t> data;
    size_t at = 19;
    // Each block is a length byte and that many bytes, up to a length of 0. A length of 3 at 19
    // puts the next one at 23. Reading the length with at() makes a missing end fail the test
    // instead of running past the vector.
    for (; frame.at(at) != 0; at += 1 + frame[at]) data.insert(data.end(), &frame[at + 1], &frame[at + 1] + frame[at]);
    EXPECT_EQ(at + 1, frame.size()) << "the empty block ends the frame";

    size_t bit = 0;
    const auto read = [&](int width) {
      uint32_t code = 0;
      // Codes are packed from the lowest bit up and may cross bytes: at 5 bits, the second code
      // takes the top three bits of the first byte and the lowest two of the next.
      for (int i = 0; i < width; ++i, ++bit) code |= uint32_t((data.at(bit / 8) >> (bit % 8)) & 1) << i;
      return code;
    };
    // With 4-bit pixels, 0 to 15 are the attributes, 16 is the clear code and 17 the end code, so
    // the table's first new string is 18.
    int width = 5, next = 18;
    bool first = true;
    for (uint32_t code = read(width); code != 17; code = read(width)) {
      if (code == 16) {
        width = 5, next = 18, first = true;
        continue;
      }
      // The first code after a clear leaves next at 18; the 14 after it bring it to 32, so the
      // 16th is read with 6 bits. At 4096 the table is full and the width stays at 12 until a
      // clear.
      if (!first && next < 4096 && ++next == (1 << width) && width < 12) ++width;
      first = false;
    }
    // The bits read, rounded up to whole bytes, must be all there is: only padding within the last
    // byte may follow the end code.
    EXPECT_EQ((bit + 7) / 8, data.size()) << length << " pixels: bytes after the end code";
  }
}

// ---- its end -----------------------------------------------------------------

TEST(Clip, EndsByItselfAtSixtySeconds) {
  for (const bool withFrames : {true, false}) {
    host::Clip clip;
    // A start other than 0 shows that the 60 seconds count from the first frame and not from the
    // clock's zero.
    const uint64_t start = 2'000'000;
    EXPECT_TRUE(clip.show(picture(0), colours(), start));
    uint64_t at = start;
    if (withFrames) {
      for (int second = 1;; ++second) {
        at = start + second * uint64_t{1'000'000};
        // Neighbouring seconds have different attributes, even where 15 is followed by 0, so
        // nothing merges: the first picture and those of seconds 1 to 59 make 60 frames of 100 cs.
        if (!clip.show(picture(static_cast<uint8_t>(second % 16)), colours(), at)) break;
      }
      EXPECT_EQ(at, start + host::Clip::kLongest) << "the first frame refused";
    } else {
      // A still picture gets no further show, so the passing time alone has to end the clip,
      // exactly at the limit and not a microsecond before.
      EXPECT_TRUE(clip.passTime(start + host::Clip::kLongest - 1));
      EXPECT_FALSE(clip.passTime(start + host::Clip::kLongest));
    }
    EXPECT_TRUE(clip.ended());
    EXPECT_FALSE(clip.recording());
    EXPECT_FALSE(clip.show(picture(1), colours(), at + 1)) << "nothing taken after the end";
    // A stop after the end must not lengthen the last frame; the sum below stays at 6000.
    clip.stop(at + 5'000'000);
    const testsupport::GifPictures gif = decoded(clip);
    const std::vector<int> delays = delaysOf(gif);
    EXPECT_EQ(std::accumulate(delays.begin(), delays.end(), 0), 6000) << (withFrames ? "frames" : "a still picture");
    EXPECT_EQ(gif.frames.size(), withFrames ? 60u : 1u);
  }
}

TEST(Clip, TellsItsFramesAndBytesAsItGoes) {
  std::vector<uint8_t> handed;
  host::Clip clip([&](std::span<const uint8_t> b) {
    handed.insert(handed.end(), b.begin(), b.end());
    return true;
  });
  EXPECT_EQ((std::vector<uint64_t>{uint64_t(clip.frames()), clip.bytes()}), (std::vector<uint64_t>{0, 0}));
  uint64_t before = 0;
  for (int i = 0; i < 5; ++i) {
    clip.show(picture(0, 10 * i, 0, 10, 10, 4), colours(), i * 100'000);
    EXPECT_EQ(clip.frames(), i + 1);
    EXPECT_GT(clip.bytes(), before);
    // bytes() already counts the newest frame, while the sink gets it only when the next picture
    // or the stop settles its delay.
    EXPECT_LT(handed.size(), clip.bytes()) << "the last frame waits for its time";
    before = clip.bytes();
  }
  clip.stop(600'000);
  EXPECT_EQ(handed.size(), clip.bytes());
  EXPECT_TRUE(clip.kept().empty()) << "a sink's clip keeps nothing itself";
  EXPECT_EQ(testsupport::decodeGif(handed).frames.size(), 5u);
}

TEST(Clip, AFailedSinkEndsIt) {
  int calls = 0;
  // The sink takes its first call and refuses the second. Each frame is handed over when the next
  // one comes, so the refusal of the second frame is seen at the third show.
  host::Clip clip([&](std::span<const uint8_t>) { return ++calls < 2; });
  EXPECT_TRUE(clip.show(picture(0), colours(), 0));
  EXPECT_TRUE(clip.show(picture(1), colours(), 100'000)) << "the first frame went out";
  EXPECT_FALSE(clip.show(picture(2), colours(), 200'000));
  EXPECT_TRUE(clip.failed());
  EXPECT_FALSE(clip.recording());
  EXPECT_FALSE(clip.ended());
  clip.stop(300'000);
  // After a failure the stop hands over nothing more, neither the waiting frame nor a trailer.
  EXPECT_EQ(calls, 2);
}

TEST(Clip, OfNoFrameIsNothing) {
  host::Clip clip;
  // Twice the limit passes before any frame, and the clip neither ends nor writes a header.
  EXPECT_TRUE(clip.passTime(host::Clip::kLongest * 2)) << "it starts with its first frame";
  clip.stop(10);
  EXPECT_FALSE(clip.recording());
  EXPECT_TRUE(clip.kept().empty());
}

}  // namespace
