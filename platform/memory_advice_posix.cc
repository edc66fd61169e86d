#include <sys/mman.h>

#include <cstdint>

#include "platform/memory_advice.h"

namespace platform {

void PreferLargePages(void* data, size_t bytes) {
#ifdef MADV_HUGEPAGE
  // Only whole large pages inside the block can be had: those it covers.
  constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
  const uintptr_t start = (reinterpret_cast<uintptr_t>(data) + kLargePage - 1) & ~(kLargePage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kLargePage - 1);
  if (end > start) (void)::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

}  // namespace platform
