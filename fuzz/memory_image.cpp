// The memory-image loader over an arbitrary file: shown whole with
// showBlockFile, and loaded into a block table whose blocks are drawn with
// putTableBlock.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/machine.h"
#include "platform/platform.h"
#include "sprite/sprite.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const auto x = input.ConsumeIntegral<int16_t>();
  const auto y = input.ConsumeIntegral<int16_t>();
  const auto action = input.ConsumeIntegralInRange<int16_t>(0, 6);
  const auto n = input.ConsumeIntegralInRange<int32_t>(0, 1023);
  const auto m = input.ConsumeIntegralInRange<int32_t>(0, 7);
  const auto k = input.ConsumeIntegralInRange<int16_t>(-1, 8);
  const std::string file = input.ConsumeRemainingBytesAsString();

  fuzz::Fresh fresh;
  fuzz::writeFile("FUZZ.SPR", file);
  platform::setScreenMode(12);
  // A file shorter than its header or its length; a block bigger than its
  // data or reaching off the screen; a file too long for one array.
  fuzz::run(
      [&] { sprite::showBlockFile(x, y, "FUZZ.SPR", action); },
      {platform::kBadFileMode, platform::kIllegalFunctionCall, platform::kSubscriptOutOfRange, platform::kOverflow});

  const fuzz::Expected loadErrors = {platform::kBadFileMode, platform::kSubscriptOutOfRange};
  sprite::BlockTable table(n, m);
  if (!fuzz::run([&] { sprite::loadBlockTable("FUZZ.SPR", table); }, loadErrors)) return 0;
  const fuzz::Expected drawErrors = {platform::kIllegalFunctionCall, platform::kSubscriptOutOfRange};
  for (int16_t block = 0; block <= m; ++block) {
    fuzz::run([&] { sprite::putTableBlock(x, y, block, table, action); }, drawErrors);
  }
  fuzz::run([&] { sprite::putTableBlock(x, y, k, table, action); }, drawErrors);

  sprite::BlockArray array(0, n);
  fuzz::run([&] { sprite::loadBlockArray("FUZZ.SPR", array); }, loadErrors);
  return 0;
}
