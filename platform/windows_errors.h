// The errno value for a Windows system error code, so that a caller of the
// library sees one number space on every system (see outcome.h). A plain
// function, so that the table can be tested on every system.
#ifndef QUORVANE_PLATFORM_WINDOWS_ERRORS_H_
#define QUORVANE_PLATFORM_WINDOWS_ERRORS_H_

namespace platform {

// The errno of the C runtime this program is built with for `code` (a
// GetLastError value): ENOENT for a file or path not found, EACCES,
// EEXIST, ENOSPC, EPIPE for a pipe whose reader has gone, EBADF, ENOTDIR,
// ENOMEM, ENAMETOOLONG; EIO for any other failure, and 0 for no failure.
int ErrnoOfWindowsError(unsigned long code);

}  // namespace platform

#endif  // QUORVANE_PLATFORM_WINDOWS_ERRORS_H_
