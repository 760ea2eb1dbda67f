// The font loaders over arbitrary font files, and drawText over arbitrary
// bytes with them: as given, and as the UTF-8 conversion makes them.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "driver/driver.h"
#include "fuzz/machine.h"
#include "platform/platform.h"
#include "text/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  auto x = input.ConsumeIntegral<int16_t>();
  const auto y = input.ConsumeIntegral<int16_t>();
  const auto colour = input.ConsumeIntegral<int16_t>();
  const auto background = input.ConsumeIntegralInRange<int16_t>(-1, 16);
  const std::string bytes = input.ConsumeRandomLengthString(256);
  const std::string hangul = input.ConsumeRandomLengthString(text::kHangulWords * 2 + 16);
  const std::string english = input.ConsumeRemainingBytesAsString();

  fuzz::Fresh fresh;
  fuzz::writeFile("HANGUL.FNT", hangul);
  fuzz::writeFile("ENGLISH.FNT", english);
  // The stores and the program's own composition tables once: nothing below
  // changes the tables, and the two loaders overwrite every glyph word and
  // byte, from zeros where a file is short.
  static const bool storesMade = [] {
    fuzz::run(
        [] {
          text::createGlyphStores();
          text::fillCompositionTables(driver::kCompositionTableText);
        },
        {});
    return true;
  }();
  (void)storesMade;
  // Nothing here is checked: any font and any bytes draw without an error.
  fuzz::run(
      [&] {
        platform::setScreenMode(12);
        text::loadHangulFont("HANGUL.FNT");
        text::loadEnglishFont("ENGLISH.FNT");
        text::drawText(x, y, bytes, colour, background);
        int replaced = 0;
        const std::string johab = text::utf8ToJohab(bytes, replaced);
        text::drawText(x, y, johab, colour, background);
      },
      {});
  return 0;
}
