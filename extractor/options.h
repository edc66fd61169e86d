// The extractor's command line.
#ifndef QUORVANE_EXTRACTOR_OPTIONS_H_
#define QUORVANE_EXTRACTOR_OPTIONS_H_

#include <string>
#include <vector>

#include "console/option_reader.h"

namespace extractor {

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
  bool null_names = false;     // with kList: only the names, each ending with a 0 byte
  bool keep_existing = false;  // never replace a file that exists
  bool back_up_old = false;    // a file replaced is renamed to NAME~ first
  bool quiet = false;          // only what did not go through
  bool names_cp1252 = false;   // the archives' names are code page 1252
  std::string output_folder;   // where output folders are made; "" is the working folder
  std::vector<std::string> includes;
  std::vector<std::string> excludes;
  std::vector<std::string> names;  // archive names and masks, in order
  std::string error;               // what is wrong, for kUsageError
};

// Whether a file or folder of the given name is there.
using NameExists = console::NameExists;

// The extractor's options, in the order --help shows them.
const console::OptionTable& ExtractorOptions();

// `arguments` excludes the program's name. A long option is one of the
// options exactly or "--name=VALUE"; any other argument starting with "--"
// is a usage error. An argument starting with "-" whose letters are all
// short options is that bundle ("-tq" is "-t -q"); an option that takes a
// value ends it, and the rest of the argument is the value ("-iPAT"), or
// the next argument when nothing is left ("-i PAT"). Any other argument
// starting with "-" is a name only when `exists` finds it (a file
// "-old.pak"), else a usage error that says to put "--" before it; after
// "--" every argument is a name, and "-" alone is always one. No argument
// at all is kUsage: the banner's usage line, as always.
Options ParseOptions(const std::vector<std::string>& arguments, const NameExists& exists);

// ParseOptions looking for names in the working folder.
Options ParseOptions(const std::vector<std::string>& arguments);

}  // namespace extractor

#endif  // QUORVANE_EXTRACTOR_OPTIONS_H_
