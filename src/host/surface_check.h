// Whether a file may stand in for 3D.DAT, the surface the viewer reads: the
// window checks a surface given on its command line or dropped on it, the web
// page one chosen or dropped, both before it is put in place, so a file that
// the viewer would end on is refused with its reason and the surface shown
// stays as it was.
//
// A surface is text (no control bytes but tab, line ends and Ctrl-Z, after
// which nothing is read), at most kLargestSurfaceFile bytes,
// holding at least kSurfaceNumbers number items read as the machine reads
// them (platform/files.h), each within -32768..32767.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace host {

inline constexpr size_t kLargestSurfaceFile = 1024 * 1024;
inline constexpr size_t kSurfaceNumbers = 1440;

// Empty when `bytes` may be used as the surface, else why not:
// "larger than 1 MB", "not text", "too few numbers: N of 1440" or
// "a number outside -32768..32767".
std::string surfaceProblem(std::string_view bytes);

}  // namespace host
