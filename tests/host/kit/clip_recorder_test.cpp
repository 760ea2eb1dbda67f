// The clip as the interactive host records it, over a toolkit of the test's
// own (a virtual clock, input handed back wait by wait): the command starts
// and stops it, the notice counts its seconds and says where it went, it
// stops by itself at 60 s and at its size, and the GIF saved shows what was
// presented, read back with giflib.
#include "host/kit/clip_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <numeric>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "support/gif_frames.h"
#include "support/machine.h"

namespace {

using host::Command;
using host::Event;
using host::HostState;
using host::kForever;

// Each batch of input comes at its time: a wait that waits up to then
// takes it there, else the time passes to the wait's end; a wait without a
// time limit and no input left ends the program (status 9).
class ClipToolkit : public host::Toolkit {
 public:
  uint64_t now() override { return clock; }

  host::Woken wait(uint64_t until, bool) override {
    host::Woken woken;
    if (until > clock) {
      if (!input.empty() && input.front().at <= until) {
        clock = std::max(clock, input.front().at);
        woken.events = input.front().events;
        input.pop_front();
      } else if (until == kForever) {
        throw platform::ProgramEnd{9};
      } else {
        clock = until;
        ++timedWaits;
      }
    }
    woken.timeCame = until != kForever && clock >= until;
    return woken;
  }

  void present(const host::Presented&) override {}

  // The notices as they were told: a new one, or the one shown going on.
  void show(const HostState& state) override {
    if (state.notice.empty() || (!notices.empty() && notices.back() == state.notice)) return;
    notices.push_back(state.notice);
    noticeNumbers.push_back(state.notices);
  }

  host::Saved save(std::string_view suggested, std::string_view bytes) override {
    names.emplace_back(suggested);
    gif.assign(bytes.begin(), bytes.end());
    return saved;
  }

  uint64_t clock = 0;
  int timedWaits = 0;
  struct Batch {
    uint64_t at;
    std::vector<Event> events;
  };
  std::deque<Batch> input;
  std::vector<std::string> notices;
  std::vector<uint64_t> noticeNumbers;
  std::vector<std::string> names;
  std::vector<uint8_t> gif;
  host::Saved saved{"screenshots/taluko-0001.gif", ""};
};

Event key(char c) { return Event::typed({static_cast<uint8_t>(c), platform::scanCodeFor(static_cast<uint8_t>(c))}); }
Event clipCommand() { return Event::commanded(Command::clip); }

int totalDelay(const testsupport::GifPictures& pictures) {
  return std::accumulate(pictures.frames.begin(), pictures.frames.end(), 0,
                         [](int sum, const testsupport::GifFrame& f) { return sum + f.delay; });
}

class ClipRecorderTest : public ::testing::Test {
 protected:
  testsupport::Machine machine;
  ClipToolkit toolkit;
  host::InteractiveHost host{toolkit};
};

TEST_F(ClipRecorderTest, TheCommandStartsAClipTheNextStopsItAndItsGifIsSavedWithTheNoticeOfWhere) {
  host::ClipRecorder recorder(host);
  // At the first key wait the clip starts; five pictures half a second
  // apart; at the second key wait it stops.
  toolkit.input = {{0, {clipCommand()}}, {0, {key('a')}}, {2'600'000, {clipCommand()}}, {2'600'000, {key('b')}}};
  bool recordedBetween = false;
  const int status = host.run([&] {
    platform::setScreenMode(12);
    platform::waitKey();
    recordedBetween = recorder.recording();
    for (int i = 1; i <= 5; ++i) {
      platform::setPixel(static_cast<int16_t>(10 * i), 100, 15);
      host.sleepUntil(host.now() + 500'000);
    }
    EXPECT_EQ(recorder.seconds(), 2);
    platform::waitKey();
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(recordedBetween);
  EXPECT_FALSE(recorder.recording());
  EXPECT_EQ(recorder.seconds(), 0);
  EXPECT_EQ(toolkit.names, (std::vector<std::string>{"taluko.gif"}));
  // One notice counting the seconds, then a new one for the file.
  EXPECT_EQ(toolkit.notices,
            (std::vector<std::string>{"● 0 s", "● 1 s", "● 2 s", "saved screenshots/taluko-0001.gif"}));
  ASSERT_EQ(toolkit.noticeNumbers.size(), 4u);
  EXPECT_EQ(toolkit.noticeNumbers[0], toolkit.noticeNumbers[2]);
  EXPECT_EQ(toolkit.noticeNumbers[3], toolkit.noticeNumbers[2] + 1);

  const testsupport::GifPictures pictures = testsupport::decodeGif(toolkit.gif);
  ASSERT_EQ(pictures.error, "");
  EXPECT_EQ(pictures.width, 640);
  EXPECT_EQ(pictures.height, 480);
  // The frame shown at the start, then each of the five.
  ASSERT_EQ(pictures.frames.size(), 6u);
  EXPECT_EQ(recorder.frames(), 6);
  EXPECT_EQ(recorder.bytes(), toolkit.gif.size());
  EXPECT_EQ(totalDelay(pictures), 260) << "the 2.6 s between the commands";
  const std::vector<uint8_t>& last = pictures.frames.back().rgb;
  for (int i = 1; i <= 5; ++i) {
    const size_t at = (size_t{640} * 100 + 10 * i) * 3;
    EXPECT_NE(last[at], last[at - 3]) << "the pixel drawn at x = " << 10 * i;
  }
}

TEST_F(ClipRecorderTest, AtSixtySecondsTheClipStopsByItselfAndSaysSoWakingOnlyOnceASecond) {
  host::ClipRecorder recorder(host);
  // Started by a call (as a page's control does) before a key wait that no
  // key ends: the time passes wait by wait.
  const int status = host.run([&] {
    platform::setScreenMode(12);
    platform::setPixel(1, 1, 15);
    recorder.start();
    EXPECT_TRUE(recorder.recording());
    recorder.start();  // nothing more
    platform::waitKey();
  });
  EXPECT_EQ(status, 9) << "no key came";
  EXPECT_FALSE(recorder.recording());
  ASSERT_EQ(toolkit.notices.size(), 61u) << "a second each, then the file";
  EXPECT_EQ(toolkit.notices[59], "● 59 s");
  EXPECT_EQ(toolkit.notices.back(), "clip stopped at 60 s: saved screenshots/taluko-0001.gif");
  EXPECT_EQ(toolkit.timedWaits, 61) << "a wait a second, and the end of the last notice";
  const testsupport::GifPictures pictures = testsupport::decodeGif(toolkit.gif);
  ASSERT_EQ(pictures.error, "");
  EXPECT_EQ(totalDelay(pictures), 6000);
  recorder.stop();  // nothing more
  EXPECT_EQ(toolkit.names.size(), 1u);
}

TEST_F(ClipRecorderTest, AtItsSizeTheClipStopsByItselfWithAWholeGif) {
  host::ClipRecorder recorder(host, 1);
  // Noise (no run of a colour) a frame: more than 100 KB each.
  const int status = host.run([&] {
    platform::setScreenMode(12);
    recorder.start();
    uint32_t seed = 1;
    for (int frame = 0; frame < 20 && recorder.recording(); ++frame) {
      for (int16_t y = 0; y < 480; ++y) {
        for (int16_t x = 0; x < 640; ++x) {
          seed = seed * 1664525u + 1013904223u;
          platform::setPixel(x, y, static_cast<uint8_t>(seed >> 28));
        }
      }
      host.sleepUntil(host.now() + 100'000);
    }
  });
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(recorder.recording());
  ASSERT_FALSE(toolkit.notices.empty());
  EXPECT_EQ(toolkit.notices.back(), "clip stopped at 1 MB: saved screenshots/taluko-0001.gif");
  EXPECT_GE(toolkit.gif.size(), size_t{1} << 20);
  EXPECT_LT(toolkit.gif.size(), size_t{3} << 19) << "at most a frame past";
  const testsupport::GifPictures pictures = testsupport::decodeGif(toolkit.gif);
  EXPECT_EQ(pictures.error, "");
  EXPECT_EQ(static_cast<int>(pictures.frames.size()), recorder.frames());
}

TEST_F(ClipRecorderTest, AClipThatCannotBeSavedSaysWhy) {
  struct Case {
    host::Saved saved;
    const char* notice;
  };
  for (const Case& c : {Case{{"", "screenshots is not a folder"}, "cannot save the clip: screenshots is not a folder"},
                        Case{{"screenshots/taluko-0001.gif", "No space left on device"},
                             "cannot save screenshots/taluko-0001.gif: No space left on device"}}) {
    ClipToolkit toolkit;
    toolkit.saved = c.saved;
    host::InteractiveHost host{toolkit};
    host::ClipRecorder recorder(host);
    toolkit.input = {{0, {clipCommand()}}, {0, {clipCommand()}}, {0, {key('a')}}};
    EXPECT_EQ(host.run([] {
      platform::setScreenMode(12);
      platform::waitKey();
    }),
              0);
    ASSERT_FALSE(toolkit.notices.empty()) << c.notice;
    EXPECT_EQ(toolkit.notices.back(), c.notice);
    EXPECT_EQ(testsupport::decodeGif(toolkit.gif).frames.size(), 1u) << "the frame shown, 2 cs";
  }
}

}  // namespace
