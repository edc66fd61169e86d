// Pieces shared by the POSIX implementations in this folder.
#ifndef QUORVANE_PLATFORM_POSIX_SUPPORT_H_
#define QUORVANE_PLATFORM_POSIX_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/outcome.h"

namespace platform {

// The system's text for `error_number` (an errno value).
std::string SystemMessage(int error_number);

// Writes all of `data` to `fd`, at `position` when one is given (the file's
// own position then stays where it is), else at the file's position; or
// fails with the system's reason.
Status WriteAll(int fd, const void* data, size_t count,
                std::optional<uint64_t> position = std::nullopt);

}  // namespace platform

#endif  // QUORVANE_PLATFORM_POSIX_SUPPORT_H_
