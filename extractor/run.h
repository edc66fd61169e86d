// One run of the extractor: options, banner, search, then every archive in
// turn, extracted, sent to standard output, tested or listed.
#ifndef QUORVANE_EXTRACTOR_RUN_H_
#define QUORVANE_EXTRACTOR_RUN_H_

#include <string>
#include <vector>

#include "console/console.h"

namespace extractor {

using console::Console;

enum ExitCode {
  kExitSuccess = 0,     // everything found was handled in full
  kExitFailure = 1,     // the run ended early with a failure report, or a wrong command line
  kExitIncomplete = 2,  // some archive or entry could not be handled in full
  kExitNoArchive = 3,   // a name matched nothing, or nothing it matched was an archive
};

// `arguments` excludes the program's name. The transcript goes to `output`,
// or to `errors` when standard output carries the entries' bytes.
ExitCode Run(const std::vector<std::string>& arguments, Console& output, Console& errors);

}  // namespace extractor

#endif  // QUORVANE_EXTRACTOR_RUN_H_
