/*
 * Expands a mask into names, replacing whatever the list held before.
 */
#include "driver/archive_search.h"

#include "platform/file_search.h"

namespace driver {

size_t FindArchives(const std::string& mask, TFileNames& list) {
  list = platform::FindFiles(mask);
  return list.size();
}

}  // namespace driver
