/*
 * Turns the arguments into Options in one pass from left to right. An argument is tried as a name,
 * a long option, a bundle of short letters, and last as an existing file that starts with "-". The
 * first wrong argument sets error and ends the pass, with the options read so far still in place.
 */
#include "tests/model/model_command_line.h"

#include <cstring>

namespace model {
namespace {

bool TakesValue(char letter) { return letter == 'i' || letter == 'x' || letter == 'C'; }
// strchr also finds the terminating 0, so '\0' is ruled out by hand.
bool IsFlag(char letter) { return std::strchr("ltpnq0", letter) != nullptr && letter != '\0'; }

void SetFlag(Options& o, char letter) {
  switch (letter) {
    case 'l':
      o.list = true;
      break;
    case 't':
      o.test = true;
      break;
    case 'p':
      o.to_stdout = true;
      break;
    case 'n':
      o.keep = true;
      break;
    case 'q':
      o.quiet = true;
      break;
    case '0':
      o.null = true;
      break;
  }
}

void SetValue(Options& o, char letter, const std::string& value) {
  // Patterns add up, while a later folder replaces an earlier one.
  if (letter == 'i') o.includes.push_back(value);
  if (letter == 'x') o.excludes.push_back(value);
  if (letter == 'C') o.folder = value;
}

// Whether every letter after the "-" is a short option, up to one that
// takes a value.
bool IsBundle(const std::string& argument) {
  for (size_t i = 1; i < argument.size(); ++i) {
    // "-lqCout" ends its check at C, since "out" is the value; "-lz" is no bundle.
    if (TakesValue(argument[i])) return true;
    if (!IsFlag(argument[i])) return false;
  }
  return true;
}

}  // namespace

Options ParseCommandLine(const std::vector<std::string>& arguments,
                         const std::function<bool(const std::string&)>& exists) {
  Options o;
  bool names_only = false;
  for (size_t a = 0; a < arguments.size(); ++a) {
    const std::string& arg = arguments[a];
    // An empty argument and a lone "-" are names too.
    if (names_only || arg.size() < 2 || arg[0] != '-') {
      o.names.push_back(arg);
    } else if (arg == "--") {
      names_only = true;
    } else if (arg.compare(0, 2, "--") == 0) {
      const std::string include = "--include=", exclude = "--exclude=";
      if (arg == "--list") {
        o.list = true;
      } else if (arg == "--json") {
        o.json = true;
      } else if (arg == "--test") {
        o.test = true;
      } else if (arg == "--stdout") {
        o.to_stdout = true;
      } else if (arg == "--keep") {
        o.keep = true;
      } else if (arg == "--quiet") {
        o.quiet = true;
      } else if (arg == "--backup") {
        o.backup = true;
      } else if (arg == "--null") {
        o.null = true;
      } else if (arg == "--names=cp1252") {
        o.cp1252 = true;
      } else if ((arg == "--include" || arg == "--exclude") && a + 1 < arguments.size()) {
        SetValue(o, arg[2], arguments[++a]);
      } else if (arg.compare(0, include.size(), include) == 0) {
        o.includes.push_back(arg.substr(include.size()));
      } else if (arg.compare(0, exclude.size(), exclude) == 0) {
        o.excludes.push_back(arg.substr(exclude.size()));
      } else {
        o.error = "Error: unknown option '" + arg + "'";
        return o;
      }
    } else if (IsBundle(arg)) {
      // "-l" leaves this unset, "-lq" and "-Cout" set it, and it stays set for later arguments.
      o.bundle = o.bundle || arg.size() > 2;
      for (size_t i = 1; i < arg.size(); ++i) {
        if (!TakesValue(arg[i])) {
          SetFlag(o, arg[i]);
          continue;
        }
        // "-xq" excludes "q"; after a bare "-x" the next argument is the value, even one that
        // starts with "-".
        if (i + 1 < arg.size()) {
          SetValue(o, arg[i], arg.substr(i + 1));
        } else if (a + 1 < arguments.size()) {
          SetValue(o, arg[i], arguments[++a]);
        } else {
          o.error = "Error: option -" + std::string(1, arg[i]) + " needs a value";
          return o;
        }
        break;
      }
    } else if (exists(arg)) {
      // Asked after the bundle test, so a file called "-l" still needs "--" before it, while
      // "-notes.txt" is found here because "o" is no option.
      o.names.push_back(arg);
    } else {
      o.error = "Error: unknown option '" + arg +
                "'; to name a file that starts with '-', put -- before it: quorvane -- " + arg;
      return o;
    }
  }
  return o;
}

}  // namespace model
