// The two failures that end a run at once, with the code address where they
// arose, for the failure report.
#ifndef QUORVANE_PLATFORM_FAULT_H_
#define QUORVANE_PLATFORM_FAULT_H_

namespace platform {

enum class FaultKind { kRangeError, kOutOfMemory };

struct Fault {
  FaultKind kind;
  const void* address;  // a code address inside the function that failed
};

// Returns an address inside the function that calls it.
const void* CallSiteAddress();

}  // namespace platform

#endif  // QUORVANE_PLATFORM_FAULT_H_
