// Pieces shared by the Windows implementations in this folder.
#ifndef QUORVANE_PLATFORM_WIN32_SUPPORT_H_
#define QUORVANE_PLATFORM_WIN32_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/file_system.h"

namespace platform {

// The system's text for `error` (a GetLastError code) without its line
// end, in the system's ANSI code page.
std::string Win32Message(unsigned long error);

// Writes all of `data` to the file `handle`, at `position` when one is
// given, else at the file's position; or fails with the system's reason.
// A write at a position moves the file's position too, as Windows does for
// every handle not opened for overlapped use.
bool WriteAll(NativeHandle handle, const void* data, size_t count, std::string& error,
              std::optional<uint64_t> position = std::nullopt);

}  // namespace platform

#endif  // QUORVANE_PLATFORM_WIN32_SUPPORT_H_
