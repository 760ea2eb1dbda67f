// What the page's script asks the C++ side (page_api.cpp), beside the web
// host's own calls: the rules the page must not restate. Exported to the
// script as Module._talukoNAME:
// - talukoSizeFault(size): why a file of `size` bytes can be no surface by
//   its size alone ("" when it may be), by the rule the page's main hands
//   over (useSurfaceSizeRule: the viewer's, which no host includes); "" for
//   every size without one (the surface check refuses the file once read);
// - talukoSnapshotName(n): the name of the page's n-th snapshot download,
//   as the window names its files (host::snapshotFileName);
// - talukoLinkAngle(text), talukoLinkAngleFault(text): a link's angle and
//   why it is none (host::linkAngle);
// - talukoErrorText(): the last run-time error's message as the machine
//   said it, with the file where known ("" before any).
// The strings returned stay valid until the next call of the same function.
#pragma once

#include <cstddef>
#include <string>

namespace host {

// Why a file of `size` bytes can be no surface by its size alone.
using SurfaceSizeRule = std::string (*)(size_t size);
void useSurfaceSizeRule(SurfaceSizeRule rule);

// The web host's report of a run-time error (InteractiveRun::sayError).
void pageSaysError(const std::string& said);

}  // namespace host
