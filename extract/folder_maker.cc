#include "extract/folder_maker.h"

#include "extract/entry_path.h"
#include "platform/entry_names.h"
#include "platform/file_system.h"

namespace extract {

void FolderMaker::MakePathDirs(const std::string& path) {
  const size_t last = path.find_last_of(platform::PathSeparators());
  if (last == std::string::npos) return;
  // Folders are made outermost first, so when the innermost stands, so do
  // all the others.
  if (standing_.count(path.substr(0, last + 1)) != 0) return;
  for (long p = FindSlash(1, path); p != -1; p = FindSlash(p + 1, path)) {
    std::string folder = path.substr(0, static_cast<size_t>(p));
    if (standing_.count(folder) != 0) continue;
    if (platform::MakeFolder(folder)) standing_.insert(std::move(folder));
  }
}

}  // namespace extract
