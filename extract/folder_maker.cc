#include "extract/folder_maker.h"

#include <string_view>

#include "platform/entry_names.h"
#include "platform/file_system.h"

namespace extract {

FolderMaker::PathFolders FolderMaker::MakePathDirs(const std::string& path) {
  PathFolders result;
  const std::string_view separators = platform::PathSeparators();
  const size_t last = path.find_last_of(separators);
  if (last == std::string::npos) return result;
  // Folders are made outermost first, so when the innermost stands, so do
  // all the others.
  if (standing_.count(path.substr(0, last + 1)) != 0) return result;
  for (size_t end = path.find_first_of(separators); end != std::string::npos;
       end = path.find_first_of(separators, end + 1)) {
    // An empty component names the folder before it again.
    if (end == 0 || separators.find(path[end - 1]) != std::string_view::npos) continue;
    std::string folder = path.substr(0, end + 1);
    if (standing_.count(folder) != 0) continue;
    // Asked without its final separator: Windows takes a file's name with one
    // for no name at all.
    const platform::FolderResult made = platform::MakeFolder(path.substr(0, end));
    if (made.status == platform::FolderResult::Status::kFailed) {
      result.standing = false;
      result.error = made.error;
      return result;
    }
    standing_.insert(std::move(folder));
  }
  return result;
}

}  // namespace extract
