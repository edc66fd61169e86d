#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "platform/backup_rename.h"
#include "platform/posix_support.h"

namespace platform {

namespace {

// For file systems that cannot rename without replacing: a second name made
// where nothing is (link never replaces), then the first removed. link
// does not follow a symbolic link at `from`: the link itself gets the name.
Outcome<NoReplaceRename> LinkThenUnlink(const std::string& from, const std::string& to) {
  if (::link(from.c_str(), to.c_str()) != 0) {
    if (errno == EEXIST) return {NoReplaceRename::kTaken};
    return SystemEnd(NoReplaceRename::kFailed, errno);
  }
  if (::unlink(from.c_str()) != 0) {
    Outcome<NoReplaceRename> failed = SystemEnd(NoReplaceRename::kFailed, errno);
    ::unlink(to.c_str());
    return failed;
  }
  return {NoReplaceRename::kRenamed};
}

}  // namespace

Outcome<NoReplaceRename> RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return {NoReplaceRename::kRenamed};
  }
  switch (errno) {
    case EEXIST:
      return {NoReplaceRename::kTaken};
    case EINVAL:  // the file system does not offer it
    case ENOSYS:  // nor the kernel
      return LinkThenUnlink(from, to);
    default:
      return SystemEnd(NoReplaceRename::kFailed, errno);
  }
}

}  // namespace platform
