// Which system the unit tests run on, for the few expectations that are the
// system's own: its error texts and its file-name rules.
#ifndef QUORVANE_TESTS_HOST_SYSTEM_H_
#define QUORVANE_TESTS_HOST_SYSTEM_H_

#include <string_view>

#include "platform/entry_names.h"

namespace testing_support {

// Windows is the system where "\" separates path components.
inline bool RunningOnWindows() {
  return platform::PathSeparators().find('\\') != std::string_view::npos;
}

}  // namespace testing_support

#endif  // QUORVANE_TESTS_HOST_SYSTEM_H_
