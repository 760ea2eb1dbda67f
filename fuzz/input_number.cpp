// inputNumber's line editing and parsing with the keys of the input, typed
// at the viewer's prompt until they run out.
#include <cstddef>
#include <cstdint>
#include <string>

#include "driver/driver.h"
#include "fuzz/machine.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Fresh fresh;
  fuzz::FuzzHost& host = fresh.host;
  host.keys.assign(reinterpret_cast<const char*>(data), size);
  // The first byte picks the screen: the graphics mode as the viewer asks,
  // or the text mode with its 25 rows.
  const int16_t mode = size > 0 && (data[0] & 1) ? 0 : 12;
  // No entry is an error: a bad one is asked again. The keys running out
  // end the program.
  fuzz::run(
      [&] {
        platform::setScreenMode(mode);
        platform::locateCursor(1, 1);
        for (;;) platform::inputNumber(driver::kPrompt);
      },
      {});
  return 0;
}
