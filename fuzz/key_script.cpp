// The headless runner's key script parser over arbitrary text; the keys of
// a script it accepts are then typed at the viewer's prompt. Snapshots and
// text dumps are not run: their file names are the user's to choose.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "driver/driver.h"
#include "fuzz/machine.h"
#include "host/headless.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view script(reinterpret_cast<const char*>(data), size);
  const host::ParsedScript parsed = host::parseKeyScript(script);
  if (!parsed.error.empty()) {
    if (!parsed.items.empty()) std::abort();
    return 0;
  }

  fuzz::Fresh fresh;
  fuzz::FuzzHost& host = fresh.host;
  for (const host::ScriptItem& item : parsed.items) {
    if (item.kind != host::ScriptItem::Kind::key) {
      if (item.file.empty()) std::abort();
      continue;
    }
    host.keys += static_cast<char>(item.character);
    if (item.character == 0) host.keys += static_cast<char>(item.scanCode);
  }
  fuzz::run(
      [] {
        platform::setScreenMode(12);
        for (;;) platform::inputNumber(driver::kPrompt);
      },
      {});
  return 0;
}
