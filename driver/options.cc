/*
 * Turns the extractor's arguments into one Options value, or into a usage error with its reason.
 * Parser walks the arguments once; LongOption and ShortBundle reduce an option that has a letter
 * to that letter, and Apply gives it its effect, so both spellings act alike. A value comes from
 * the same argument or, through NextArgument, from the following one, which moves the shared
 * position on. Once done_ is set the walk ends and the checks in Conflict are skipped.
 */
#include "driver/options.h"

#include <string_view>
#include <utility>

#include "platform/file_system.h"

namespace driver {

namespace {

// The short options without a value, and those that take one.
constexpr std::string_view kShortFlags = "hltpnq";
constexpr std::string_view kShortWithValue = "ixC";

// Starts from fresh Options, so nothing read before the error is carried along.
Options UsageError(std::string error) {
  Options options;
  options.action = Action::kUsageError;
  options.error = std::move(error);
  return options;
}

Options UnknownShortOption(const std::string& argument) {
  return UsageError("unknown option '" + argument +
                    "'; to name a file that starts with '-', put -- before it: quorvane -- " +
                    argument);
}

// "--name=VALUE": true with `value` set when `argument` is that option.
bool WithValue(const std::string& argument, const char* name, std::string& value) {
  const std::string prefix = std::string(name) + "=";
  if (argument.rfind(prefix, 0) != 0) return false;
  value = argument.substr(prefix.size());
  return true;
}

// Whether `argument` ("-" and letters) is a bundle of short options: every
// letter is one, up to the first that takes a value, which takes the rest.
bool IsShortBundle(const std::string& argument) {
  for (size_t i = 1; i < argument.size(); ++i) {
    // The value letters are looked for first because the text after one is free: "-qCout" is a
    // bundle although "o" is no option.
    if (kShortWithValue.find(argument[i]) != std::string_view::npos) return true;
    if (kShortFlags.find(argument[i]) == std::string_view::npos) return false;
  }
  return true;
}

// Whether the options fit together; the reason when they do not.
std::string Conflict(const Options& options, int modes) {
  // A count is needed because options.mode keeps only the last mode given.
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

// Reads the arguments in turn; an option's letter or long name is applied
// the same way whichever form it came in.
class Parser {
 public:
  Parser(const std::vector<std::string>& arguments, const NameExists& exists)
      : arguments_(arguments), exists_(exists) {}

  Options Parse() {
    if (arguments_.empty()) {
      options_.action = Action::kUsage;
      return options_;
    }
    bool names_only = false;
    for (next_ = 0; next_ < arguments_.size() && !done_;) {
      const std::string& argument = arguments_[next_++];
      // A lone "-" and an empty argument are too short to be options and count as names.
      if (names_only || argument.size() < 2 || argument[0] != '-') {
        options_.names.push_back(argument);
      } else if (argument == "--") {
        names_only = true;
      } else if (argument[1] == '-') {
        LongOption(argument);
      } else if (IsShortBundle(argument)) {
        ShortBundle(argument);
      } else if (exists_(argument)) {
        options_.names.push_back(argument);  // such as "-old.pak", a file that is there
      } else {
        return UnknownShortOption(argument);
      }
    }
    // Comes before Conflict, which would otherwise refuse a plain --help for naming no archive.
    if (done_) return options_;
    const std::string conflict = Conflict(options_, modes_);
    if (!conflict.empty()) return UsageError(conflict);
    return options_;
  }

 private:
  void LongOption(const std::string& argument) {
    static constexpr struct {
      const char* name;
      char letter;
    } kLongNames[] = {{"--help", 'h'}, {"--list", 'l'},  {"--test", 't'},    {"--stdout", 'p'},
                      {"--keep", 'n'}, {"--quiet", 'q'}, {"--include", 'i'}, {"--exclude", 'x'}};
    std::string value;
    for (const auto& long_name : kLongNames) {
      const bool takes_value = kShortWithValue.find(long_name.letter) != std::string_view::npos;
      if (argument == long_name.name) {
        // The next argument is taken as it stands, even one starting with "-": after "--include",
        // "--list" is a pattern.
        Apply(long_name.letter, takes_value ? NextArgument() : std::string());
        return;
      }
      // A flag given a value, such as "--quiet=1", matches neither test and ends as an unknown
      // option.
      if (takes_value && WithValue(argument, long_name.name, value)) {
        Apply(long_name.letter, value);
        return;
      }
    }
    if (argument == "--version") {
      Finish(Action::kVersion);
    } else if (argument == "--json") {
      options_.json = true;
    } else if (WithValue(argument, "--names", value)) {
      if (value != "cp1252") return Fail("--names takes cp1252, not '" + value + "'");
      options_.names_cp1252 = true;
    } else {
      Fail("unknown option '" + argument + "'");
    }
  }

  void ShortBundle(const std::string& argument) {
    // Checks done_ too, so in "-hl" the "l" cannot change what "h" has settled.
    for (size_t i = 1; i < argument.size() && !done_; ++i) {
      const char letter = argument[i];
      if (kShortWithValue.find(letter) != std::string_view::npos) {
        // In "-qi*.lua" the "i" takes "*.lua"; in "-qi" nothing follows it, so the next argument
        // is the value.
        Apply(letter, i + 1 < argument.size() ? argument.substr(i + 1) : NextArgument());
        return;
      }
      Apply(letter, std::string());
    }
  }

  // The next argument as an option's value; "" when there is none.
  std::string NextArgument() { return next_ < arguments_.size() ? arguments_[next_++] : ""; }

  void Apply(char letter, const std::string& value) {
    switch (letter) {
      case 'h':
        return Finish(Action::kHelp);
      case 'l':
        return SetMode(Mode::kList);
      case 't':
        return SetMode(Mode::kTest);
      case 'p':
        return SetMode(Mode::kToStdout);
      case 'n':
        options_.keep_existing = true;
        return;
      case 'q':
        options_.quiet = true;
        return;
      case 'i':
        // An empty value means either that no argument was left or that it was given empty, as in
        // "--include="; both are refused.
        if (value.empty()) return Fail("--include needs a pattern");
        options_.includes.push_back(value);
        return;
      case 'x':
        if (value.empty()) return Fail("--exclude needs a pattern");
        options_.excludes.push_back(value);
        return;
      case 'C':
        if (value.empty()) return Fail("-C needs a folder");
        options_.output_folder = value;
        return;
    }
  }

  void SetMode(Mode mode) {
    options_.mode = mode;
    ++modes_;
  }

  // Help and version end the reading, whatever follows; so does an error.
  void Finish(Action action) {
    // Drops the settings read so far; with "-q --help" only the help action is left.
    options_ = Options();
    options_.action = action;
    done_ = true;
  }

  void Fail(std::string error) {
    options_ = UsageError(std::move(error));
    done_ = true;
  }

  // Held by reference: a Parser lives only within the one expression in ParseOptions, while its
  // arguments still exist.
  const std::vector<std::string>& arguments_;
  const NameExists& exists_;
  Options options_;
  size_t next_ = 0;
  int modes_ = 0;
  bool done_ = false;
};

}  // namespace

Options ParseOptions(const std::vector<std::string>& arguments, const NameExists& exists) {
  return Parser(arguments, exists).Parse();
}

Options ParseOptions(const std::vector<std::string>& arguments) {
  // Names are looked up on the file system here; the overload above lets the caller supply the
  // test, which is asked only for a single-dash argument that is no bundle.
  return ParseOptions(
      arguments, [](const std::string& name) { return platform::LookAtPlace(name).has_value(); });
}

}  // namespace driver
