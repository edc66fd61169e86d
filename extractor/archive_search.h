// The archives a command-line argument names.
#ifndef QUORVANE_EXTRACTOR_ARCHIVE_SEARCH_H_
#define QUORVANE_EXTRACTOR_ARCHIVE_SEARCH_H_

#include <string>
#include <vector>

namespace extractor {

using TFileNames = std::vector<std::string>;

// What a mask matched: the bare names of the matches, in the system's
// order, and the folder they were found in (the mask's folder part, "" for
// the working folder), where they are opened.
struct FoundArchives {
  std::string folder;
  TFileNames names;
};

// Everything `mask` matches, files and folders alike: each is tested as an
// archive later.
FoundArchives FindArchives(const std::string& mask);

}  // namespace extractor

#endif  // QUORVANE_EXTRACTOR_ARCHIVE_SEARCH_H_
