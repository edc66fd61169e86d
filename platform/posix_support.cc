#include "platform/posix_support.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {

std::string SystemMessage(int error_number) { return std::strerror(error_number); }

namespace {

// Writes go to the system in slices of at most this size. Bigger writes
// make the page cache take bigger blocks of memory at once, which on
// virtual machines that hand freed memory back to their host cost several
// times the copy itself (1 GiB written in 1 MiB writes after another
// program's files were removed: 5 to 8 s of system time, against 0.3 to
// 2.5 s in 64 KiB writes); elsewhere slices of 64 KiB cost no more.
constexpr size_t kMostInOneWrite = 64 * 1024;

}  // namespace

Status WriteAll(int fd, const void* data, size_t count, std::optional<uint64_t> position) {
  const char* bytes = static_cast<const char*>(data);
  while (count != 0) {
    const size_t slice = std::min(count, kMostInOneWrite);
    const ssize_t n = position ? ::pwrite(fd, bytes, slice, static_cast<off_t>(*position))
                               : ::write(fd, bytes, slice);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that takes nothing and reports no error means no room.
      return SystemFailure(n < 0 ? errno : ENOSPC);
    }
    bytes += n;
    count -= static_cast<size_t>(n);
    if (position) *position += static_cast<uint64_t>(n);
  }
  return Done();
}

}  // namespace platform
