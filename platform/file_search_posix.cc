/*
 * Splits a mask after its last "/" and matches the rest against that folder's entries; wildcards
 * in the folder part are taken literally.
 */
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/file_search.h"
#include "platform/wildcard.h"

namespace platform {

std::string MaskFolder(const std::string& mask) {
  const size_t slash = mask.rfind('/');
  return slash == std::string::npos ? std::string() : mask.substr(0, slash + 1);
}

std::vector<std::string> FindFiles(const std::string& mask) {
  const std::string folder = MaskFolder(mask);
  const std::string pattern = mask.substr(folder.size());
  std::vector<std::string> names;
  // A mask that is empty or ends in "/" names no entry.
  if (pattern.empty()) return names;

  if (!HasWildcards(pattern)) {
    struct stat info;
    // lstat finds a link that leads nowhere too, as reading the folder would.
    if (::lstat(mask.c_str(), &info) == 0) names.push_back(pattern);
    return names;
  }
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    if (WildcardMatch(pattern, entry->d_name)) names.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace platform
