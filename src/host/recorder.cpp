// The GIF recorder (recorder.h) on giflib: 16-colour frames of 640 x 480,
// each with its own colour map, delays in hundredths of a second.
#include "host/recorder.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "platform/display.h"

namespace host {
namespace {

constexpr uint64_t kSamplePeriod = 20'000;   // microseconds
constexpr uint64_t kKeyHold = 500'000;

GifFileType* gifOf(void* file) { return static_cast<GifFileType*>(file); }

}  // namespace

// giflib's writer: the bytes go to the output, which says when it fails.
static int putBytes(GifFileType* gif, const GifByteType* bytes, int count) {
  auto* output = static_cast<fileio::OutputFile*>(gif->UserData);
  return output->write(std::string_view(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count))) ? count : 0;
}

bool GifRecorder::open(const std::string& path) {
  int error = 0;
  if (!output_.open(path)) {
    error_ = output_.error();
    return false;
  }
  GifFileType* gif = EGifOpen(&output_, putBytes, &error);
  if (gif == nullptr) {
    output_.abandon();
    error_ = "cannot write " + path + ": " + GifErrorString(error);
    return false;
  }
  EGifSetGifVersion(gif, true);
  if (EGifPutScreenDesc(gif, platform::kScreenWidth, platform::kScreenHeight, 4, 0, nullptr) == GIF_ERROR) {
    EGifCloseFile(gif, &error);
    error_ = output_.ok() ? "cannot write " + path + ": " + GifErrorString(error) : output_.error();
    output_.abandon();
    return false;
  }
  // Loop for ever.
  static const GifByteType kNetscape[] = "NETSCAPE2.0";
  static const GifByteType kLoop[] = {1, 0, 0};
  EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
  EGifPutExtensionBlock(gif, 11, kNetscape);
  EGifPutExtensionBlock(gif, 3, kLoop);
  EGifPutExtensionTrailer(gif);
  file_ = gif;
  return true;
}

void GifRecorder::sample(uint64_t at) {
  const uint64_t changes = platform::displayChanges();
  if (havePending_ && changes == sampledChanges_) return;
  sampledChanges_ = changes;
  platform::Frame frame = platform::currentFrame();
  std::vector<uint8_t> pixels(static_cast<size_t>(platform::kScreenWidth) * platform::kScreenHeight, 0);
  std::memcpy(pixels.data(), frame.pixels.data(), std::min(pixels.size(), frame.pixels.size()));
  std::vector<uint8_t> palette;
  for (const platform::Rgb& c : platform::shownColours()) palette.insert(palette.end(), {c.red, c.green, c.blue});
  if (havePending_ && pixels == pendingPixels_ && palette == pendingPalette_) return;
  flushPending(at);
  pendingPixels_ = std::move(pixels);
  pendingPalette_ = std::move(palette);
  pendingStart_ = at;
  havePending_ = true;
}

void GifRecorder::flushPending(uint64_t until) {
  if (!havePending_ || failed_) return;
  GifFileType* gif = gifOf(file_);
  const uint64_t micros = until - pendingStart_ + heldExtra_;
  heldExtra_ = 0;
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSAL_UNSPECIFIED;
  control.DelayTime = static_cast<int>(std::clamp<uint64_t>((micros + 5'000) / 10'000, 2, 65535));
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  EGifGCBToExtension(&control, extension);
  GifColorType colours[16];
  for (int i = 0; i < 16; ++i) {
    colours[i] = {pendingPalette_[i * 3], pendingPalette_[i * 3 + 1], pendingPalette_[i * 3 + 2]};
  }
  ColorMapObject* map = GifMakeMapObject(16, colours);
  bool ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) != GIF_ERROR &&
            EGifPutImageDesc(gif, 0, 0, platform::kScreenWidth, platform::kScreenHeight, false, map) != GIF_ERROR;
  for (int y = 0; ok && y < platform::kScreenHeight; ++y) {
    ok = EGifPutLine(gif, pendingPixels_.data() + static_cast<size_t>(y) * platform::kScreenWidth, platform::kScreenWidth) != GIF_ERROR;
  }
  GifFreeMapObject(map);
  if (!ok) failed_ = true;
  havePending_ = false;
}

void GifRecorder::advanceTo(uint64_t now) {
  if (file_ == nullptr) return;
  if (!havePending_) {
    sample(now);
    nextSample_ = now + kSamplePeriod;
  }
  while (nextSample_ <= now) {
    sample(nextSample_);
    nextSample_ += kSamplePeriod;
  }
}

void GifRecorder::keyWait(uint64_t now) {
  if (file_ == nullptr) return;
  advanceTo(now);
  sample(now);
  heldExtra_ += kKeyHold;
}

bool GifRecorder::close(uint64_t now) {
  if (file_ == nullptr) return true;
  advanceTo(now);
  sample(now);
  heldExtra_ += kKeyHold * 4;  // the last picture stays a while before the loop
  flushPending(now);
  return finishFile();
}

// Writes the trailer; the file is left complete for its commit, or
// abandoned, the old one kept.
bool GifRecorder::finishFile() {
  int error = 0;
  const bool closed = EGifCloseFile(gifOf(file_), &error) != GIF_ERROR;
  file_ = nullptr;
  if (closed && !failed_ && output_.ok()) return true;
  if (!output_.ok()) {
    error_ = output_.error();
  } else {
    error_ = "cannot write " + output_.path() + ": " + GifErrorString(error != 0 ? error : E_GIF_ERR_WRITE_FAILED);
  }
  output_.abandon();
  return false;
}

void GifRecorder::addFrame(uint64_t micros) {
  if (file_ == nullptr) return;
  sampledChanges_ = platform::displayChanges();
  platform::Frame frame = platform::currentFrame();
  pendingPixels_.assign(static_cast<size_t>(platform::kScreenWidth) * platform::kScreenHeight, 0);
  std::memcpy(pendingPixels_.data(), frame.pixels.data(), std::min(pendingPixels_.size(), frame.pixels.size()));
  pendingPalette_.clear();
  for (const platform::Rgb& c : platform::shownColours()) pendingPalette_.insert(pendingPalette_.end(), {c.red, c.green, c.blue});
  pendingStart_ = 0;
  heldExtra_ = micros;
  havePending_ = true;
  flushPending(0);
}

bool GifRecorder::closeAsWritten() {
  if (file_ == nullptr) return true;
  return finishFile();
}

GifRecorder::~GifRecorder() {
  if (file_ != nullptr) {
    int error = 0;
    EGifCloseFile(gifOf(file_), &error);
  }
  // output_ abandons what was not put in place.
}

}  // namespace host
