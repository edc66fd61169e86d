// The files and folders under the folder being packed, as entries-to-be.
#ifndef QUORVANE_PACK_SOURCE_TREE_H_
#define QUORVANE_PACK_SOURCE_TREE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/folder_listing.h"

namespace pack {

struct PackSource {
  // The entry's name: relative to the packed folder, "/" between folders,
  // a folder's name ending with "/".
  std::string name;
  // Where to read it: the packed folder's path followed by the name.
  std::string path;
  platform::EntryKind kind = platform::EntryKind::kOther;
  uint64_t size = 0;
  // For a folder whose contents could not be listed: the system's reason.
  std::string error;
};

// Every file, folder, link and special file under `folder`, at any depth,
// sorted by the bytes of their names, so that the same tree always gives
// the same list. Symbolic links are listed, not followed. False with the
// system's reason when `folder` itself cannot be listed.
bool CollectSources(const std::string& folder, std::vector<PackSource>& sources,
                    std::string& error);

// Takes the file that is `archive` out of `sources`: an old archive inside
// the packed folder is not packed into the new one.
void LeaveOutArchive(const std::string& archive, std::vector<PackSource>& sources);

}  // namespace pack

#endif  // QUORVANE_PACK_SOURCE_TREE_H_
