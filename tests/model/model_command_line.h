// The model's reading of quorvane's command line: options, short-option
// bundles, and the names.
#ifndef QUORVANE_TESTS_MODEL_MODEL_COMMAND_LINE_H_
#define QUORVANE_TESTS_MODEL_MODEL_COMMAND_LINE_H_

#include <functional>
#include <string>
#include <vector>

namespace model {

struct Options {
  bool list = false;
  bool json = false;
  bool test = false;
  bool to_stdout = false;
  bool keep = false;
  bool backup = false;  // --backup
  bool null = false;    // -0: with -l, only the names, each ending with a 0 byte
  bool cp1252 = false;  // --names=cp1252
  bool quiet = false;
  std::string folder;  // -C, empty for the working folder
  std::vector<std::string> includes;
  std::vector<std::string> excludes;
  std::vector<std::string> names;
  // A bundle of several letters, or a value joined to its letter, was read.
  bool bundle = false;
  // Set for a command line that is wrong: the line the program prints.
  std::string error;
};

// `exists` says whether a file or folder of that name is in the working
// folder (an argument starting with "-" that is no bundle names it then).
Options ParseCommandLine(const std::vector<std::string>& arguments,
                         const std::function<bool(const std::string&)>& exists);

}  // namespace model

#endif  // QUORVANE_TESTS_MODEL_MODEL_COMMAND_LINE_H_
