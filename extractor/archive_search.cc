/*
 * Matches a mask and sets the folder only when something matched, so no match leaves both fields
 * empty.
 */
#include "extractor/archive_search.h"

#include "platform/file_search.h"

namespace extractor {

FoundArchives FindArchives(const std::string& mask) {
  FoundArchives found;
  found.names = platform::FindFiles(mask);
  if (!found.names.empty()) found.folder = platform::MaskFolder(mask);
  return found;
}

}  // namespace extractor
