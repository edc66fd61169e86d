// The extractor's command line.
#ifndef QUORVANE_DRIVER_OPTIONS_H_
#define QUORVANE_DRIVER_OPTIONS_H_

#include <string>
#include <vector>

namespace driver {

enum class Action { kRun, kUsage, kHelp, kVersion, kUsageError };

// What a run does with the entries it takes.
enum class Mode {
  kExtract,   // into files (the default)
  kToStdout,  // their bytes to standard output, the transcript to standard error
  kList,      // a table of them, or a JSON document
  kTest,      // read and check them, write nothing
};

struct Options {
  Action action = Action::kRun;
  Mode mode = Mode::kExtract;
  bool json = false;
  bool keep_existing = false;  // never replace a file that exists
  bool quiet = false;          // only what did not go through
  bool names_cp1252 = false;   // the archives' names are code page 1252
  std::string output_folder;   // where output folders are made; "" is the working folder
  std::vector<std::string> includes;
  std::vector<std::string> excludes;
  std::vector<std::string> names;  // archive names and masks, in order
  std::string error;               // what is wrong, for kUsageError
};

// `arguments` excludes the program's name. An argument is an option only
// when it is one of the options exactly (or a long option with "=VALUE");
// any other argument is a name, also one starting with "-" (a file
// "-x.pak" may also be given after "--", which ends the options), except
// that an unknown argument starting with "--" is a usage error. No
// argument at all is kUsage: the banner's usage line, as always.
Options ParseOptions(const std::vector<std::string>& arguments);

}  // namespace driver

#endif  // QUORVANE_DRIVER_OPTIONS_H_
