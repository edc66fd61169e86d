// Pieces shared by the Windows implementations in this folder.
#ifndef QUORVANE_PLATFORM_WIN32_SUPPORT_H_
#define QUORVANE_PLATFORM_WIN32_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/file_system.h"
#include "platform/outcome.h"
#include "platform/windows_errors.h"

namespace platform {

// The path the system is given for `path` (bytes of the ANSI code page, up
// to its first 0 byte): its wide form, absolute with the extended-length
// prefix (see windows_paths.h), so that no path is cut at 260 characters.
// The rules on entry names are applied before, on the bytes.
std::wstring SystemPath(const std::string& path);

// A name the system gives (from a search or a folder listing) as bytes of
// the ANSI code page, as the ...A functions give it; a character the code
// page lacks becomes "?", never a look-alike that could name another file.
std::string AnsiName(const wchar_t* name);

// The system's text for `error` (a GetLastError code) without its line
// end, in the system's ANSI code page.
std::string Win32Message(unsigned long error);

// An outcome ending in `state` for the system's reason `error` (a
// GetLastError code): its text, and its errno (see windows_errors.h).
template <typename EndState>
Outcome<EndState> Win32End(EndState state, unsigned long error) {
  Outcome<EndState> outcome(state, Win32Message(error));
  outcome.error_number = ErrnoOfWindowsError(error);
  return outcome;
}
inline Status Win32Failure(unsigned long error) { return Win32End(Ended::kFailed, error); }

// Writes all of `data` to the file `handle`, at `position` when one is
// given, else at the file's position; or fails with the system's reason.
// A write at a position moves the file's position too, as Windows does for
// every handle not opened for overlapped use.
Status WriteAll(NativeHandle handle, const void* data, size_t count,
                std::optional<uint64_t> position = std::nullopt);

}  // namespace platform

#endif  // QUORVANE_PLATFORM_WIN32_SUPPORT_H_
