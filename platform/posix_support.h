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

// An outcome ending in `state` for the system's reason `error_number`: its
// text and the number itself.
template <typename EndState>
Outcome<EndState> SystemEnd(EndState state, int error_number) {
  Outcome<EndState> outcome(state, SystemMessage(error_number));
  outcome.error_number = error_number;
  return outcome;
}
inline Status SystemFailure(int error_number) { return SystemEnd(Ended::kFailed, error_number); }

// Writes all of `data` to `fd`, at `position` when one is given (the file's
// own position then stays where it is), else at the file's position; or
// fails with the system's reason.
Status WriteAll(int fd, const void* data, size_t count,
                std::optional<uint64_t> position = std::nullopt);

}  // namespace platform

#endif  // QUORVANE_PLATFORM_POSIX_SUPPORT_H_
