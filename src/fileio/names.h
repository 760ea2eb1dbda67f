// The demo's rule for names, the one place it is written: a name stands for
// the entry of its folder that is named exactly so, and is no directory;
// else for the first entry in byte order whose name matches it regardless
// of ASCII case, and is no directory. Directories never match (an entry is a
// directory when it is one through any symbolic links); every other entry
// does, a dangling link or one that cannot be looked at included, so that
// whoever opens it can say why it cannot be read.
//
// The machine's disk (platform), the data folder's search (cli) and the
// tools that take the demo's files (taluko-sprite) all find names with it.
// Nothing here fails: a folder that cannot be listed holds, as far as the
// rule knows, only the names that can be looked up as they are.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fileio {

// `c` in upper case when it is an ASCII letter, else `c`.
char asciiUpper(char c);
// Whether `a` and `b` are one name regardless of ASCII case.
bool sameIgnoringCase(std::string_view a, std::string_view b);

// The entry of the folder open as `folder` (a descriptor of it, or AT_FDCWD
// for the process's folder) that `name` stands for; none when none does.
// `name` is one name, without "/".
std::optional<std::string> entryFor(int folder, std::string_view name);

// The same rule for a path: `path` with its last part replaced by the entry
// of its folder that the part stands for; `path` itself when none does.
std::string matchingName(const std::string& path);

}  // namespace fileio
