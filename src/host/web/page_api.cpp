// The rules the page's script asks for (page_api.h).
#include "host/web/page_api.h"

#include <emscripten.h>

#include <limits>
#include <string>

#include "host/kit/snapshot_name.h"
#include "host/web/page_rules.h"

namespace host {
namespace {

// Answers the page's script from the error text and size rule that the C++ side leaves here, and
// from the host's naming and angle rules. Text goes out as a pointer, so it is kept in static
// storage that outlives the call.
std::string errorText;
SurfaceSizeRule sizeRule = nullptr;

}  // namespace

void pageSaysError(const std::string& said) { errorText = said; }

void useSurfaceSizeRule(SurfaceSizeRule rule) { sizeRule = rule; }

}  // namespace host

extern "C" EMSCRIPTEN_KEEPALIVE const char* talukoSizeFault(double size) {
  static std::string fault;
  constexpr size_t kMost = std::numeric_limits<size_t>::max();
  // Converting a double outside size_t's range is undefined, so NaN, zero and negative sizes
  // become 0 and huge ones the maximum.
  const size_t bytes = !(size > 0) ? 0 : size >= static_cast<double>(kMost) ? kMost : static_cast<size_t>(size);
  fault = host::sizeRule != nullptr ? host::sizeRule(bytes) : "";
  return fault.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* talukoSnapshotName(int n) {
  static std::string name;
  name = host::snapshotFileName(n);
  return name.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE int talukoLinkAngle(const char* text) { return host::linkAngle(text).angle; }

extern "C" EMSCRIPTEN_KEEPALIVE const char* talukoLinkAngleFault(const char* text) {
  static std::string fault;
  fault = host::linkAngle(text).fault;
  return fault.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* talukoErrorText() { return host::errorText.c_str(); }
