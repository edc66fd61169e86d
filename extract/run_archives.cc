#include "extract/run_archives.h"

#include <optional>

namespace extract {

void RunArchives::Add(const std::string& folder, const std::string& name) {
  const std::optional<platform::NamedFile> file = platform::LookUpFile(folder + name);
  if (!file) return;
  files_.insert(file->identity);
  if (file->only_name) {
    // "." after the folder names the folder itself on every system, the
    // working folder and a drive's current folder ("C:") included.
    const std::optional<platform::FileIdentity> holder = platform::IdentityOf(folder + ".");
    if (holder) {
      folders_.insert(*holder);
      return;
    }
  }
  volumes_.insert(file->identity.volume);
}

bool RunArchives::WouldReplace(const std::string& path,
                               const FolderMaker::PathFolders& folders) const {
  if (files_.empty() || folders.innermost_made) return false;
  if (folders.innermost && folders_.count(*folders.innermost) == 0 &&
      volumes_.count(folders.innermost->volume) == 0) {
    return false;
  }
  const std::optional<platform::FileIdentity> there = platform::EntryIdentityOf(path);
  return there && files_.count(*there) != 0;
}

}  // namespace extract
