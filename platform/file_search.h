// Expands a file mask into the names it matches.
#ifndef QUORVANE_PLATFORM_FILE_SEARCH_H_
#define QUORVANE_PLATFORM_FILE_SEARCH_H_

#include <string>
#include <vector>

namespace platform {

// The folder part of `mask` ("" or everything up to its last separator,
// the separator included): matches are found, and opened, there.
std::string MaskFolder(const std::string& mask);

// The bare names (no folder part) of the directory entries that `mask`
// matches, in the system's order: on POSIX the last component of the mask
// is matched with "*" and "?" (case-sensitive) and the names come sorted by
// byte value. Folders match like files. Empty when nothing matches or the
// folder cannot be read.
std::vector<std::string> FindFiles(const std::string& mask);

}  // namespace platform

#endif  // QUORVANE_PLATFORM_FILE_SEARCH_H_
