// Copying bytes from one open file into another within the system, so that
// they never pass through the program, where the system can.
#ifndef QUORVANE_PLATFORM_FILE_COPY_H_
#define QUORVANE_PLATFORM_FILE_COPY_H_

#include <cstdint>

#include "platform/file_system.h"

namespace platform {

// Appends up to `count` bytes of `from`, read at `position`, to `to` (at
// its own position, as a write does), within the system: how many it
// copied. Fewer, or none, where `from` ends first, where the system cannot
// copy between these two files (another file system, a kernel without the
// call; always on Windows), or where writing fails. The caller copies the
// rest with its own reads and writes, which meet that end or failure
// again and tell it as they always do.
uint64_t CopyWithinSystem(NativeHandle from, uint64_t position, NativeHandle to, uint64_t count);

// Whether CopyWithinSystem copies anything (it does unless told not to).
// Off, it copies nothing, as where the system cannot: for tests of the
// callers' plain copy.
void AllowCopyWithinSystem(bool allowed);

}  // namespace platform

#endif  // QUORVANE_PLATFORM_FILE_COPY_H_
