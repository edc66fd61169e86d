// The command line as both programs read it, each from its own table of
// options: short options bundle as getopt's do ("-tq" is "-t -q"), an
// option's value follows in the same argument or the next ("-iPAT",
// "-i PAT", "--include=PAT", "--include PAT"), "--" makes every later
// argument a name, and an argument starting with "-" that is no bundle is a
// name only when a file of that name is there. The same table gives the
// options' part of --help.
#ifndef QUORVANE_CONSOLE_OPTION_READER_H_
#define QUORVANE_CONSOLE_OPTION_READER_H_

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace console {

enum class OptionValue {
  kNone,         // a flag; "--name=VALUE" is an unknown option
  kRequired,     // the rest of the argument, or the next argument
  kAfterEquals,  // only as "--name=VALUE"; "--name" alone is unknown
};

// One row of a program's table.
struct OptionSpec {
  int id;            // the program's own name for the option
  char letter;       // its short form, '\0' for none
  const char* name;  // its long form ("--list"), nullptr for none
  OptionValue value;
  const char* value_name;  // as --help shows it ("PAT", "cp1252"), nullptr for none
  const char* help;        // what it does; '\n' where the text goes on below
};

struct OptionTable {
  const char* program;  // named in the hint of an unknown short option
  std::vector<OptionSpec> options;
};

// What the reader gives for each option it finds, in order: the row, and
// its value (nullopt when the command line ends where one was due).
// Returns false to stop reading (help, version, a wrong value).
using OptionFound = std::function<bool(const OptionSpec&, const std::optional<std::string>&)>;
using NameFound = std::function<void(const std::string&)>;
// Whether a file or folder of the given name is there.
using NameExists = std::function<bool(const std::string&)>;

// Reads `arguments` (without the program's name) against `table`. Returns
// the usage error of an argument that is no option of the table ("" when
// there is none, or when `on_option` stopped the reading).
std::string ReadOptions(const std::vector<std::string>& arguments, const OptionTable& table,
                        const NameExists& exists, const OptionFound& on_option,
                        const NameFound& on_name);

// The option's label in --help: "-l, --list", "-i, --include PAT",
// "--names=cp1252", "-C DIR".
std::string OptionLabel(const OptionSpec& option);

// The table's lines for --help, each ending with CR LF: two spaces, the
// label (with `long_only_indent` more spaces where there is no letter),
// the help text from `column` on; a label too long for it gets a line of
// its own.
std::string OptionsHelp(const OptionTable& table, size_t column, size_t long_only_indent);

}  // namespace console

#endif  // QUORVANE_CONSOLE_OPTION_READER_H_
