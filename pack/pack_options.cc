#include "pack/pack_options.h"

namespace pack {

namespace {

bool ParseLevel(const std::string& text, int& level) {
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

}  // namespace

PackOptions ParsePackOptions(const std::vector<std::string>& arguments) {
  PackOptions options;
  std::vector<std::string> names;
  bool names_only = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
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
    } else if (argument == "--store") {
      options.method = pak::kMethodStore;
    } else if (argument == "--zlib") {
      options.method = pak::kMethodZlib;
    } else if (argument == "--level" || argument.rfind("--level=", 0) == 0) {
      std::string value;
      if (argument == "--level") {
        if (i + 1 == arguments.size()) return UsageError("--level needs a number from 0 to 9");
        value = arguments[++i];
      } else {
        value = argument.substr(8);
      }
      if (!ParseLevel(value, options.level)) {
        return UsageError("--level needs a number from 0 to 9, not '" + value + "'");
      }
    } else {
      return UsageError("unknown option '" + argument + "'");
    }
  }
  if (names.size() != 2) return UsageError("give an archive and a folder");
  options.archive = names[0];
  options.folder = names[1];
  return options;
}

}  // namespace pack
