// The archives a command-line argument names.
#ifndef QUORVANE_DRIVER_ARCHIVE_SEARCH_H_
#define QUORVANE_DRIVER_ARCHIVE_SEARCH_H_

#include <string>
#include <vector>

namespace driver {

using TFileNames = std::vector<std::string>;

// Fills `list` with the bare names of everything `mask` matches (files and
// folders alike; each is tested as an archive later) and returns how many.
size_t FindArchives(const std::string& mask, TFileNames& list);

}  // namespace driver

#endif  // QUORVANE_DRIVER_ARCHIVE_SEARCH_H_
