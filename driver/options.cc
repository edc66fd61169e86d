#include "driver/options.h"

#include <utility>

namespace driver {

namespace {

Options UsageError(std::string error) {
  Options options;
  options.action = Action::kUsageError;
  options.error = std::move(error);
  return options;
}

// "--name=VALUE": true with `value` set when `argument` is that option.
bool WithValue(const std::string& argument, const char* name, std::string& value) {
  const std::string prefix = std::string(name) + "=";
  if (argument.rfind(prefix, 0) != 0) return false;
  value = argument.substr(prefix.size());
  return true;
}

bool IsOneOf(const std::string& argument, const char* short_name, const char* long_name) {
  return (short_name != nullptr && argument == short_name) ||
         (long_name != nullptr && argument == long_name);
}

// Whether the options fit together; the reason when they do not.
std::string Conflict(const Options& options, int modes) {
  if (modes > 1) return "choose one of --list, --test and --stdout";
  if (options.json && options.mode != Mode::kList) return "--json goes with --list";
  if (options.mode != Mode::kExtract && options.keep_existing) {
    return "--keep goes with extracting into files";
  }
  if (options.mode != Mode::kExtract && !options.output_folder.empty()) {
    return "-C goes with extracting into files";
  }
  if (options.names.empty()) return "give an archive's name or a mask";
  return "";
}

}  // namespace

Options ParseOptions(const std::vector<std::string>& arguments) {
  Options options;
  if (arguments.empty()) {
    options.action = Action::kUsage;
    return options;
  }
  int modes = 0;
  bool names_only = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    std::string value;
    // The value of an option given as "--name=VALUE" or as the next argument.
    const auto value_of = [&](const char* short_name, const char* long_name) {
      if (long_name != nullptr && WithValue(argument, long_name, value)) return true;
      if (!IsOneOf(argument, short_name, long_name)) return false;
      if (i + 1 < arguments.size()) {
        value = arguments[++i];
      } else {
        value.clear();
      }
      return true;
    };
    if (names_only || argument.size() < 2 || argument[0] != '-') {
      options.names.push_back(argument);
    } else if (argument == "--") {
      names_only = true;
    } else if (IsOneOf(argument, "-h", "--help")) {
      options.action = Action::kHelp;
      return options;
    } else if (argument == "--version") {
      options.action = Action::kVersion;
      return options;
    } else if (IsOneOf(argument, "-l", "--list")) {
      options.mode = Mode::kList;
      ++modes;
    } else if (IsOneOf(argument, "-t", "--test")) {
      options.mode = Mode::kTest;
      ++modes;
    } else if (IsOneOf(argument, "-p", "--stdout")) {
      options.mode = Mode::kToStdout;
      ++modes;
    } else if (argument == "--json") {
      options.json = true;
    } else if (IsOneOf(argument, "-n", "--keep")) {
      options.keep_existing = true;
    } else if (IsOneOf(argument, "-q", "--quiet")) {
      options.quiet = true;
    } else if (value_of("-i", "--include")) {
      if (value.empty()) return UsageError("--include needs a pattern");
      options.includes.push_back(value);
    } else if (value_of("-x", "--exclude")) {
      if (value.empty()) return UsageError("--exclude needs a pattern");
      options.excludes.push_back(value);
    } else if (value_of("-C", nullptr)) {
      if (value.empty()) return UsageError("-C needs a folder");
      options.output_folder = value;
    } else if (WithValue(argument, "--names", value)) {
      if (value != "cp1252") return UsageError("--names takes cp1252, not '" + value + "'");
      options.names_cp1252 = true;
    } else if (argument.rfind("--", 0) == 0) {
      return UsageError("unknown option '" + argument + "'");
    } else {
      options.names.push_back(argument);  // such as "-x.pak": a name, not an option
    }
  }
  const std::string conflict = Conflict(options, modes);
  if (!conflict.empty()) return UsageError(conflict);
  return options;
}

}  // namespace driver
