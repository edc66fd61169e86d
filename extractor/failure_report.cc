/*
 * Builds the fatal failure report as one string.
 */
#include "extractor/failure_report.h"

#include <cinttypes>
#include <cstdio>

namespace extractor {

std::string FailureReport(platform::FaultKind kind, const std::string& module,
                          uintptr_t relative_address) {
  // Any kind but kRangeError is reported as out of memory.
  const bool range = kind == platform::FaultKind::kRangeError;
  const std::string class_name = range ? "ERangeError" : "EOutOfMemory";
  // Both messages get the "." they lack.
  const std::string message = range ? "Range check error." : "Out of memory.";
  // Two hex digits for each byte and the ending zero, so even the largest address fits uncut.
  char address[2 * sizeof(uintptr_t) + 1];
  std::snprintf(address, sizeof address, "%08" PRIXPTR, relative_address);
  return "Exception " + class_name + " in module " + module + " at " + address + ".\r\n" + message +
         "\r\n\r\n";
}

}  // namespace extractor
