#include "extract/folder_maker.h"

#include <string_view>

#include "platform/entry_names.h"
#include "platform/file_system.h"

namespace extract {

void FolderMaker::MakePathDirs(const std::string& path) {
  const std::string_view separators = platform::PathSeparators();
  const size_t last = path.find_last_of(separators);
  if (last == std::string::npos) return;
  // Folders are made outermost first, so when the innermost stands, so do
  // all the others.
  if (standing_.count(path.substr(0, last + 1)) != 0) return;
  for (size_t end = path.find_first_of(separators); end != std::string::npos;
       end = path.find_first_of(separators, end + 1)) {
    std::string folder = path.substr(0, end + 1);
    if (standing_.count(folder) != 0) continue;
    if (platform::MakeFolder(folder)) standing_.insert(std::move(folder));
  }
}

}  // namespace extract
