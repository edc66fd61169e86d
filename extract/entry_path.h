// Output paths of entries.
#ifndef QUORVANE_EXTRACT_ENTRY_PATH_H_
#define QUORVANE_EXTRACT_ENTRY_PATH_H_

#include <string>
#include <string_view>

namespace extract {

// True when a component of `name` is "..", either in the whole name or in
// the part before its first 0 byte, which is all the system sees of a path:
// such a name could reach outside the output folder. Also true when the
// system would misdirect a write to the part it sees (on Windows: drives,
// data streams, devices, trimmed names; see platform/entry_names.h).
// Components are separated by the system's separators: "/", and on
// Windows "\" too.
bool IsUnsafeEntryName(std::string_view name);

// The 1-based position of the first separator ("/", and on Windows "\")
// in `path` at or after the 1-based position `start`, or -1 when there is
// none.
long FindSlash(long start, const std::string& path);

// Creates every folder named along `path`, outermost first: one for each
// separator, named by the text up to and including it. Text after the last
// separator is not made a folder. Failures are left to the file written
// afterwards.
void MakePathDirs(const std::string& path);

}  // namespace extract

#endif  // QUORVANE_EXTRACT_ENTRY_PATH_H_
