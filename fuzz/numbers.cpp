// The number reader over arbitrary text: every item of a 3D.DAT-like file,
// the same text through readNumbers, and the text as a palette file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/machine.h"
#include "palette/palette.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  fuzz::Fresh fresh;
  fuzz::writeFile("3D.DAT", text);
  const fuzz::Expected readerErrors = {platform::kInputPastEnd, platform::kOverflow};
  fuzz::run(
      [] {
        platform::openFile("3D.DAT", 'I', 1);
        // Every read takes at least one byte or ends the input, so this ends.
        for (;;) platform::readFileNumber(1);
      },
      readerErrors);
  fuzz::run([&] { platform::readNumbers(text, 48); }, readerErrors);

  fuzz::writeFile("QEL.PAL", text);
  palette::createSharedPalette();
  fuzz::run([] { palette::loadPaletteFile("QEL.PAL"); }, readerErrors);
  // Whatever was stored shows at any level.
  fuzz::run([] { palette::setPaletteBrightness(63); }, {});
  fuzz::run([] { palette::setPaletteBrightness(-1); }, {});
  return 0;
}
