#include "platform/memory_advice.h"

namespace platform {

// Windows gives large pages only to a process holding a privilege few have.
void PreferLargePages(void*, size_t) {}

}  // namespace platform
