#include "platform/file_copy.h"

namespace platform {

// Windows has no call that copies a part of one open file into another.
uint64_t CopyWithinSystem(NativeHandle, uint64_t, NativeHandle, uint64_t) { return 0; }

void AllowCopyWithinSystem(bool) {}

}  // namespace platform
