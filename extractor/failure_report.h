// The report that ends a run on a failure the program cannot go on from.
#ifndef QUORVANE_EXTRACTOR_FAILURE_REPORT_H_
#define QUORVANE_EXTRACTOR_FAILURE_REPORT_H_

#include <cstdint>
#include <string>

#include "platform/fault.h"

namespace extractor {

// "Exception CLASS in module MODULE at ADDRESS.", the message with a final
// ".", and an empty line; every line ends with CR LF. ADDRESS is relative
// to the executable's load address, in 8 or more upper-case hex digits.
std::string FailureReport(platform::FaultKind kind, const std::string& module,
                          uintptr_t relative_address);

}  // namespace extractor

#endif  // QUORVANE_EXTRACTOR_FAILURE_REPORT_H_
