#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "platform/file_copy.h"

namespace platform {

namespace {

std::atomic<bool> copy_allowed{true};

// Within what every kernel takes in one call.
constexpr uint64_t kMostInOneCopy = uint64_t{1} << 30;

}  // namespace

uint64_t CopyWithinSystem(NativeHandle from, uint64_t position, NativeHandle to, uint64_t count) {
  if (!copy_allowed.load(std::memory_order_relaxed)) return 0;
  uint64_t copied = 0;
  while (copied < count) {
    off_t at = static_cast<off_t>(position + copied);
    const size_t slice = static_cast<size_t>(std::min(count - copied, kMostInOneCopy));
    const ssize_t n =
        ::copy_file_range(static_cast<int>(from), &at, static_cast<int>(to), nullptr, slice, 0);
    if (n < 0 && errno == EINTR) continue;
    // 0: `from` ended. Below 0: refused (EXDEV, EINVAL, ENOSYS,
    // EOPNOTSUPP and the like) or failed; the caller's plain copy meets a
    // failure again, with the error a write gives.
    if (n <= 0) break;
    copied += static_cast<uint64_t>(n);
  }
  return copied;
}

void AllowCopyWithinSystem(bool allowed) { copy_allowed.store(allowed, std::memory_order_relaxed); }

}  // namespace platform
