#include "platform/windows_errors.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace platform {
namespace {

// Each Windows code by its number in winerror.h, so that the table is the
// system's and not a copy of the function's own names.
TEST(WindowsErrorsTest, EachCodeGivesTheErrnoCallersKnow) {
  const struct {
    unsigned long code;
    const char* name;
    int expected;
  } cases[] = {
      {0, "ERROR_SUCCESS", 0},
      {2, "ERROR_FILE_NOT_FOUND", ENOENT},
      {3, "ERROR_PATH_NOT_FOUND", ENOENT},
      {5, "ERROR_ACCESS_DENIED", EACCES},
      {183, "ERROR_ALREADY_EXISTS", EEXIST},
      {80, "ERROR_FILE_EXISTS", EEXIST},
      {112, "ERROR_DISK_FULL", ENOSPC},
      {39, "ERROR_HANDLE_DISK_FULL", ENOSPC},
      {109, "ERROR_BROKEN_PIPE", EPIPE},
      {232, "ERROR_NO_DATA", EPIPE},
      {6, "ERROR_INVALID_HANDLE", EBADF},
      {267, "ERROR_DIRECTORY", ENOTDIR},
      {8, "ERROR_NOT_ENOUGH_MEMORY", ENOMEM},
      {14, "ERROR_OUTOFMEMORY", ENOMEM},
      {206, "ERROR_FILENAME_EXCED_RANGE", ENAMETOOLONG},
      // Anything else is an input or output error.
      {1, "ERROR_INVALID_FUNCTION", EIO},
      {32, "ERROR_SHARING_VIOLATION", EIO},
      {123, "ERROR_INVALID_NAME", EIO},
      {1392, "ERROR_FILE_CORRUPT", EIO},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrnoOfWindowsError(c.code), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace platform
