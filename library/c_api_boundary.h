// Where the C interface meets the C++ one: every C call runs its work
// through Guarded, which turns whatever the work throws into a status and
// the calling thread's last error, so that no exception crosses into C.
#ifndef QUORVANE_LIBRARY_C_API_BOUNDARY_H_
#define QUORVANE_LIBRARY_C_API_BOUNDARY_H_

#include <cstring>
#include <string>
#include <string_view>

#include "quorvane.h"

namespace quorvane::c_api {

// Thrown by the C layer's own adapters when a caller's callback asked to
// stop or said it failed; Guarded makes them QUORVANE_STOPPED and
// QUORVANE_CALLBACK_FAILED.
struct StoppedByCaller {};
struct CallbackFailed {};

// Records a failure as the thread's last error and returns its status;
// `system_error` is the system's error number where the system refused,
// else 0.
quorvane_status Fail(quorvane_status status, const std::string& message,
                     int system_error = 0) noexcept;
// The same for a call refused before it began.
quorvane_status BadArgument(const char* function, const char* what) noexcept;
// Clears the thread's last error.
quorvane_status Succeed() noexcept;

// The status (and last error) of the exception being handled.
quorvane_status StatusOfCurrentException() noexcept;

template <typename Work>
quorvane_status Guarded(Work&& work) noexcept {
  try {
    return work();
  } catch (...) {
    return StatusOfCurrentException();
  }
}

// What a C caller passed for an enum, as the int it is: C lets any int
// through, while C++ may take an enum to hold only its own values.
template <typename Enum>
int ValueOf(const Enum& value) {
  static_assert(sizeof(Enum) == sizeof(int), "a C enum is an int");
  int number;
  std::memcpy(&number, &value, sizeof number);
  return number;
}

// A name given with a length, or QUORVANE_NUL_TERMINATED; false for a
// NULL name that claims bytes.
inline bool NameOf(const char* name, size_t length, std::string_view& out) {
  if (name == nullptr) {
    out = {};
    return length == 0 || length == QUORVANE_NUL_TERMINATED;
  }
  out = std::string_view(name, length == QUORVANE_NUL_TERMINATED ? std::strlen(name) : length);
  return true;
}

}  // namespace quorvane::c_api

#endif  // QUORVANE_LIBRARY_C_API_BOUNDARY_H_
