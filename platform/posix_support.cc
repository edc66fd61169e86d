#include "platform/posix_support.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

std::string SystemMessage(int error_number) { return std::strerror(error_number); }

bool WriteAll(int fd, const void* data, size_t count, std::string& error,
              std::optional<uint64_t> position) {
  const char* bytes = static_cast<const char*>(data);
  while (count != 0) {
    const ssize_t n = position ? ::pwrite(fd, bytes, count, static_cast<off_t>(*position))
                               : ::write(fd, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that takes nothing and reports no error means no room.
      error = SystemMessage(n < 0 ? errno : ENOSPC);
      return false;
    }
    bytes += n;
    count -= static_cast<size_t>(n);
    if (position) *position += static_cast<uint64_t>(n);
  }
  return true;
}

}  // namespace platform
