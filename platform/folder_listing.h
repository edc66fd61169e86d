// Listing one folder without following symbolic links, for walking a tree
// that is to be packed.
#ifndef QUORVANE_PLATFORM_FOLDER_LISTING_H_
#define QUORVANE_PLATFORM_FOLDER_LISTING_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/outcome.h"

namespace platform {

enum class EntryKind {
  kFile,
  kFolder,
  kLink,   // a symbolic link (or, on Windows, any reparse point)
  kOther,  // a named pipe, device or socket
};

struct FolderEntry {
  std::string name;  // the name within the folder, never "." or ".."
  EntryKind kind = EntryKind::kOther;
  uint64_t size = 0;  // for files
};

// Lists `folder` (a path naming a folder, with or without a trailing
// separator) in the system's order; the caller sorts. Fails with the
// system's reason when the folder cannot be read.
Status ListFolder(const std::string& folder, std::vector<FolderEntry>& entries);

}  // namespace platform

#endif  // QUORVANE_PLATFORM_FOLDER_LISTING_H_
