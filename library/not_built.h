// Placeholder while the library is being written.
#ifndef QUORVANE_LIBRARY_NOT_BUILT_H_
#define QUORVANE_LIBRARY_NOT_BUILT_H_

#include "quorvane/errors.h"

namespace quorvane {

[[noreturn]] inline void NotBuiltYet() { throw Error("not built yet"); }

}  // namespace quorvane

#endif  // QUORVANE_LIBRARY_NOT_BUILT_H_
