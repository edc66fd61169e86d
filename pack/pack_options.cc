/*
 * Turns the arguments into one PackOptions in a single pass from left to right, then checks the
 * result as a whole. The loop takes each argument as an option, which may use up the next argument
 * as its value, or as a name. What the names stand for is settled after the loop, since --diff
 * wants one and a run without it wants two. A bad option, --help or --version ends the parse at
 * once, so nothing after it is looked at.
 */
#include "pack/pack_options.h"

namespace pack {

namespace {

bool ParseLevel(const std::string& text, int& level) {
  // Just one digit passes: "10", "-1" and an empty text fail and leave `level` as it was.
  if (text.size() != 1 || text[0] < '0' || text[0] > '9') return false;
  level = text[0] - '0';
  return true;
}

PackOptions UsageError(std::string error) {
  PackOptions options;
  options.action = Action::kUsageError;
  options.error = std::move(error);
  return options;
}

// Takes the value of an option given as "--name VALUE" or "--name=VALUE";
// false when there is none.
bool TakeValue(const std::vector<std::string>& arguments, size_t& i, const std::string& option,
               std::string& value) {
  const std::string& argument = arguments[i];
  if (argument == option) {
    if (i + 1 == arguments.size()) return false;
    // Moves the caller's index onto the value, so that its loop does not read it again as a name:
    // with "--level 9 a.pak dir", `i` goes from 0 to 1 and the loop goes on at a.pak.
    value = arguments[++i];
    return true;
  }
  // Relies on IsOption having matched "--name=". A value may come out empty, as from "--base=",
  // and still count as given, so callers check for that.
  value = argument.substr(option.size() + 1);
  return true;
}

bool IsOption(const std::string& argument, const std::string& option) {
  // The "=" belongs to the prefix, so that "--levels" is not taken for --level.
  return argument == option || argument.rfind(option + "=", 0) == 0;
}

}  // namespace

PackOptions ParsePackOptions(const std::vector<std::string>& arguments) {
  PackOptions options;
  std::vector<std::string> names;
  bool names_only = false;
  std::string diff;
  bool dry_run = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // A lone "-" and an empty argument are too short for an option and count as names.
    if (names_only || argument.size() < 2 || argument[0] != '-') {
      names.push_back(argument);
    } else if (argument == "--") {
      names_only = true;
    } else if (argument == "--help" || argument == "-h") {
      options.action = Action::kHelp;
      return options;
    } else if (argument == "--version") {
      options.action = Action::kVersion;
      return options;
    } else if (argument.rfind("--names=", 0) == 0) {
      const std::string value = argument.substr(8);
      if (value != "cp1252") return UsageError("--names takes cp1252, not '" + value + "'");
      options.names_cp1252 = true;
    } else if (argument == "--store") {
      options.method = pak::kMethodStore;
    } else if (argument == "--zlib") {
      options.method = pak::kMethodZlib;
    } else if (IsOption(argument, "--level")) {
      std::string value;
      if (!TakeValue(arguments, i, "--level", value)) {
        return UsageError("--level needs a number from 0 to 9");
      }
      if (!ParseLevel(value, options.level)) {
        return UsageError("--level needs a number from 0 to 9, not '" + value + "'");
      }
    } else if (IsOption(argument, "--base")) {
      if (!TakeValue(arguments, i, "--base", options.base) || options.base.empty()) {
        return UsageError("--base needs an archive");
      }
    } else if (IsOption(argument, "--diff")) {
      if (!TakeValue(arguments, i, "--diff", diff) || diff.empty()) {
        return UsageError("--diff needs an archive");
      }
    } else if (argument == "--dry-run") {
      dry_run = true;
    } else {
      return UsageError("unknown option '" + argument + "'");
    }
  }
  // An empty --diff value was refused in the loop, so a text here means that the option was given.
  if (!diff.empty()) {
    if (!options.base.empty()) return UsageError("give --base or --diff, not both");
    if (names.size() != 1) return UsageError("give --diff an archive, then a folder");
    options.action = Action::kDiff;
    options.base = options.archive = diff;
    options.folder = names[0];
    return options;
  }
  if (dry_run && options.base.empty()) return UsageError("--dry-run needs --base");
  if (names.size() != 2) return UsageError("give an archive and a folder");
  if (dry_run) options.action = Action::kDiff;
  options.archive = names[0];
  options.folder = names[1];
  return options;
}

}  // namespace pack
