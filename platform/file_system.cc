// The file system operations that are the same on every system, over the
// system calls in file_system_posix.cc and file_system_win32.cc.
#include "platform/file_system.h"

namespace platform {

bool SameFile(const std::string& a, const std::string& b) {
  const std::optional<FileIdentity> first = IdentityOf(a);
  const std::optional<FileIdentity> second = IdentityOf(b);
  return first && second && *first == *second;
}

}  // namespace platform
