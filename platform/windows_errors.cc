#include "platform/windows_errors.h"

#include <cerrno>

namespace platform {

namespace {

// The codes of winerror.h, named here so that the table builds and is
// tested on every system; win32_support.cc holds them to <windows.h>.
constexpr unsigned long kFileNotFound = 2;          // ERROR_FILE_NOT_FOUND
constexpr unsigned long kPathNotFound = 3;          // ERROR_PATH_NOT_FOUND
constexpr unsigned long kAccessDenied = 5;          // ERROR_ACCESS_DENIED
constexpr unsigned long kInvalidHandle = 6;         // ERROR_INVALID_HANDLE
constexpr unsigned long kNotEnoughMemory = 8;       // ERROR_NOT_ENOUGH_MEMORY
constexpr unsigned long kOutOfMemory = 14;          // ERROR_OUTOFMEMORY
constexpr unsigned long kHandleDiskFull = 39;       // ERROR_HANDLE_DISK_FULL
constexpr unsigned long kFileExists = 80;           // ERROR_FILE_EXISTS
constexpr unsigned long kBrokenPipe = 109;          // ERROR_BROKEN_PIPE
constexpr unsigned long kDiskFull = 112;            // ERROR_DISK_FULL
constexpr unsigned long kAlreadyExists = 183;       // ERROR_ALREADY_EXISTS
constexpr unsigned long kFilenameExcedRange = 206;  // ERROR_FILENAME_EXCED_RANGE
constexpr unsigned long kNoData = 232;              // ERROR_NO_DATA
constexpr unsigned long kDirectory = 267;           // ERROR_DIRECTORY

}  // namespace

int ErrnoOfWindowsError(unsigned long code) {
  switch (code) {
    case 0:
      return 0;
    case kFileNotFound:
    case kPathNotFound:
      return ENOENT;
    case kAccessDenied:
      return EACCES;
    case kAlreadyExists:
    case kFileExists:
      return EEXIST;
    case kDiskFull:
    case kHandleDiskFull:
      return ENOSPC;
    // A write to a pipe whose reader has ended, or is closing it ("The pipe
    // is being closed"): the reader is gone.
    case kBrokenPipe:
    case kNoData:
      return EPIPE;
    case kInvalidHandle:
      return EBADF;
    case kDirectory:  // "The directory name is invalid": a file where a folder must be
      return ENOTDIR;
    case kNotEnoughMemory:
    case kOutOfMemory:
      return ENOMEM;
    case kFilenameExcedRange:
      return ENAMETOOLONG;
    default:
      return EIO;
  }
}

}  // namespace platform
