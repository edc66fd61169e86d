// Hints to the system about how a program's big blocks of memory are used.
#ifndef QUORVANE_PLATFORM_MEMORY_ADVICE_H_
#define QUORVANE_PLATFORM_MEMORY_ADVICE_H_

#include <cstddef>

namespace platform {

// Asks for `bytes` at `data`, not yet written, to be backed by large pages
// where the system has them: a big table written and read all over then
// costs one page fault per large page instead of one per small page, and
// far fewer misses of the address translation cache. Only a hint: nothing
// changes where the system does not take it.
void PreferLargePages(void* data, size_t bytes);

}  // namespace platform

#endif  // QUORVANE_PLATFORM_MEMORY_ADVICE_H_
