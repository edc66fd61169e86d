// The files and folders under the folder being packed, as entries-to-be.
#ifndef QUORVANE_CORE_SOURCE_TREE_H_
#define QUORVANE_CORE_SOURCE_TREE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "core/pack_records.h"
#include "platform/folder_listing.h"
#include "platform/outcome.h"

namespace core {

struct PackSource {
  // The entry's name: relative to the packed folder, "/" between folders,
  // a folder's name ending with "/".
  std::string name;
  // Where to read it: the packed folder's path followed by the name.
  std::string path;
  platform::EntryKind kind = platform::EntryKind::kOther;
  uint64_t size = 0;
  // For a folder whose contents could not be listed: the system's reason,
  // and its error number.
  std::string error;
  int error_number = 0;
  // When the name is stored in another encoding than the system's: the
  // name as the system has it, for the transcript.
  std::string system_name;
  // False when the name has no form in the archive's encoding.
  bool name_fits = true;
};

// The name to show for `source`: as the user knows it.
inline const std::string& ShownName(const PackSource& source) {
  return source.system_name.empty() ? source.name : source.system_name;
}

// Whether the entry's name may go into the archive: it fits the encoding,
// and the extractor and Windows read it as it is.
bool NameGoesIn(const PackSource& source);

// Whether `source` is a file named as the programs' temporary files: one
// left behind by a killed run, never packed.
bool IsLeftoverTemporary(const PackSource& source);

// Why packing leaves `source` out, as far as the walk tells: its name, its
// kind, or a folder that could not be listed (kCannotRead). kPacked when
// nothing does, and a file is yet to be read.
EntryOutcome LeftOutBeforeReading(const PackSource& source);

// Every file, folder, link and special file under `folder`, at any depth,
// sorted by the bytes of their names, so that the same tree always gives
// the same list. Symbolic links are listed, not followed. Fails with the
// system's reason when `folder` itself cannot be listed.
platform::Status CollectSources(const std::string& folder, std::vector<PackSource>& sources);

// Gives every entry its name in code page 1252 (where this system's names
// are UTF-8; elsewhere they are the code page's already), and sorts them
// again by the names stored. A name the code page cannot hold keeps its
// own bytes, and `name_fits` false.
void StoreNamesInCodePage1252(std::vector<PackSource>& sources);

// Takes the file that is `archive` out of `sources`: an old archive inside
// the packed folder is not packed into the new one.
void LeaveOutArchive(const std::string& archive, std::vector<PackSource>& sources);

}  // namespace core

#endif  // QUORVANE_CORE_SOURCE_TREE_H_
