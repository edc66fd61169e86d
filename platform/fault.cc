#include "platform/fault.h"

namespace platform {

// Kept out of line so that the return address is the caller's code.
__attribute__((noinline)) const void* CallSiteAddress() {
  return __builtin_extract_return_addr(__builtin_return_address(0));
}

}  // namespace platform
