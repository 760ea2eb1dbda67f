// The field reader and the text sprite loader over an arbitrary file, and
// the dissolve of whatever it loaded.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/machine.h"
#include "platform/platform.h"
#include "sprite/sprite.h"

namespace {
// Row entries the caller provides: a sprite up to 200 rows high loads.
constexpr int32_t kLastLine = 201;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const auto x = input.ConsumeIntegral<int16_t>();
  const auto y = input.ConsumeIntegral<int16_t>();
  const std::string file = input.ConsumeRemainingBytesAsString();

  fuzz::Fresh fresh;
  fuzz::writeFile("FUZZ.SPT", file);
  fuzz::run(
      [] {
        platform::openFile("FUZZ.SPT", 'I', 1);
        for (;;) platform::readField(1);
      },
      {platform::kInputPastEnd});
  platform::setScreenMode(12);
  sprite::TextSpriteLines lines(0, kLastLine);
  // Too many rows for the lines, a height that is no 16-bit number.
  fuzz::run([&] { sprite::loadTextSprite("FUZZ.SPT", lines); },
            {platform::kInputPastEnd, platform::kSubscriptOutOfRange, platform::kOverflow});
  // Rows shorter than the width, more rows than were loaded.
  fuzz::run([&] { sprite::dissolveTextSprite(x, y, lines, 0); },
            {platform::kIllegalFunctionCall, platform::kSubscriptOutOfRange, platform::kOverflow});
  return 0;
}
