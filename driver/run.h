// One run of the extractor: banner, search, then every archive in turn.
#ifndef QUORVANE_DRIVER_RUN_H_
#define QUORVANE_DRIVER_RUN_H_

#include <string>
#include <vector>

#include "console/console.h"

namespace driver {

using console::Console;

enum ExitCode {
  kExitSuccess = 0,     // everything found was handled in full
  kExitFailure = 1,     // the run ended early with a failure report
  kExitIncomplete = 2,  // some archive or entry could not be extracted in full
};

// `arguments` excludes the program's name; only the first one is used.
ExitCode Run(const std::vector<std::string>& arguments, Console& console);

}  // namespace driver

#endif  // QUORVANE_DRIVER_RUN_H_
