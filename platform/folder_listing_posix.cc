/*
 * Lists a folder through one open directory stream, asking for each entry's status relative to
 * that stream's descriptor and sorting the mode bits into entry kinds.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/folder_listing.h"
#include "platform/posix_support.h"

namespace platform {

namespace {

EntryKind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::kFile;
  if (S_ISDIR(mode)) return EntryKind::kFolder;
  if (S_ISLNK(mode)) return EntryKind::kLink;
  return EntryKind::kOther;
}

}  // namespace

Status ListFolder(const std::string& folder, std::vector<FolderEntry>& entries) {
  entries.clear();
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return SystemFailure(errno);
  const int folder_fd = ::dirfd(listing);
  for (;;) {
    // readdir returns null both at the end and on an error; only errno, cleared before each call,
    // tells them apart.
    errno = 0;
    const dirent* found = ::readdir(listing);
    if (found == nullptr) break;
    const std::string name = found->d_name;
    if (name == "." || name == "..") continue;
    struct stat info;
    FolderEntry entry;
    entry.name = name;
    // An entry whose status cannot be read, say one deleted meanwhile, is still listed, as kOther
    // with size 0.
    if (::fstatat(folder_fd, found->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
      entry.kind = KindOfMode(info.st_mode);
      entry.size = entry.kind == EntryKind::kFile ? static_cast<uint64_t>(info.st_size) : 0;
    }
    entries.push_back(std::move(entry));
  }
  const int read_error = errno;
  ::closedir(listing);
  if (read_error != 0) return SystemFailure(read_error);
  return Done();
}

}  // namespace platform
