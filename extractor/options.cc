/*
 * Holds the extractor's option table and turns a command line into an Options value.
 * console::ReadOptions matches the arguments against the table and calls back into Parser, which
 * stores each setting and collects the names. Help, version or a bad value ends this early;
 * otherwise Conflict judges the combination once everything is read, since options may come in any
 * order. Errors come back as an Options with kUsageError and a text.
 */
#include "extractor/options.h"

#include <optional>
#include <utility>

#include "console/option_reader.h"
#include "platform/file_system.h"

namespace extractor {

namespace {

// The options' names for the table and the parser.
enum OptionId {
  // These travel through the table as plain ids and are cast back in Parser::Parse, so each table
  // row must carry the id that Apply handles for it.
  kList,
  kJson,
  kNull,
  kTest,
  kInclude,
  kExclude,
  kFolder,
  kStdout,
  kKeep,
  kBackup,
  kQuiet,
  kNames,
  kHelp,
  kVersion
};

}  // namespace

const console::OptionTable& ExtractorOptions() {
  using console::OptionValue;
  // Built on the first call and kept for the rest of the run, so the returned reference stays
  // valid.
  static const console::OptionTable table{
      "quorvane",
      {
          {kList, 'l', "--list", OptionValue::kNone, nullptr,
           "list the entries: size, packed size, share saved, name"},
          {kJson, 0, "--json", OptionValue::kNone, nullptr,
           "with --list: one JSON document for scripts"},
          {kNull, '0', "--null", OptionValue::kNone, nullptr,
           "with --list: only the entries' names, each ending with a 0\n"
           "byte, for xargs -0; the lines of trouble go to standard error"},
          {kTest, 't', "--test", OptionValue::kNone, nullptr,
           "read and check every entry, write nothing"},
          {kInclude, 'i', "--include", OptionValue::kRequired, "PAT",
           "only entries whose path as written matches PAT (* and ? match\n"
           "any bytes, / included; PAT/ takes a folder and all below it);\n"
           "repeatable"},
          {kExclude, 'x', "--exclude", OptionValue::kRequired, "PAT",
           "leave out entries that match PAT; repeatable; wins over -i"},
          {kFolder, 'C', nullptr, OptionValue::kRequired, "DIR",
           "make the output folders in DIR, which must exist"},
          {kStdout, 'p', "--stdout", OptionValue::kNone, nullptr,
           "write the entries' bytes to standard output, the transcript\n"
           "to standard error"},
          {kKeep, 'n', "--keep", OptionValue::kNone, nullptr,
           "never replace a file that exists (\"exists. skip\")"},
          {kBackup, 0, "--backup", OptionValue::kNone, nullptr,
           "rename a file whose bytes differ from the entry's to NAME~\n"
           "(NAME~2~, NAME~3~, ... when taken) before the entry takes its\n"
           "place; with -n nothing is replaced, so nothing is renamed"},
          {kQuiet, 'q', "--quiet", OptionValue::kNone, nullptr,
           "print only what did not go through"},
          {kNames, 0, "--names", OptionValue::kAfterEquals, "cp1252",
           "the archives' names are Windows code page 1252: show and\n"
           "write them as this system's names"},
          {kHelp, 'h', "--help", OptionValue::kNone, nullptr, "show this text"},
          {kVersion, 0, "--version", OptionValue::kNone, nullptr, "show the version"},
      }};
  return table;
}

namespace {

Options UsageError(std::string error) {
  // Starts from the defaults, so that settings read before the error do not reach the caller.
  Options options;
  options.action = Action::kUsageError;
  options.error = std::move(error);
  return options;
}

// Whether the options fit together; the reason when they do not.
std::string Conflict(const Options& options, int modes) {
  // The count is needed because options.mode keeps only the last mode: after "-l -t" it says kTest
  // and the list option would go unnoticed.
  if (modes > 1) return "choose one of --list, --test and --stdout";
  if (options.json && options.null_names) return "choose one of --json and --null";
  if (options.json && options.mode != Mode::kList) return "--json goes with --list";
  if (options.null_names && options.mode != Mode::kList) return "--null goes with --list";
  // The next three options only affect files being written, so they are refused in every mode but
  // kExtract.
  if (options.mode != Mode::kExtract && options.keep_existing) {
    return "--keep goes with extracting into files";
  }
  if (options.mode != Mode::kExtract && options.back_up_old) {
    return "--backup goes with extracting into files";
  }
  if (options.mode != Mode::kExtract && !options.output_folder.empty()) {
    return "-C goes with extracting into files";
  }
  // Tested last, so a clash between options is reported before a missing name.
  if (options.names.empty()) return "give an archive's name or a mask";
  return "";
}

// Applies each option the reader finds, whichever form it came in.
class Parser {
 public:
  explicit Parser(const NameExists& exists) : exists_(exists) {}

  Options Parse(const std::vector<std::string>& arguments) {
    // Must come before the check for names, which would make an empty command line a usage error
    // instead of kUsage.
    if (arguments.empty()) {
      options_.action = Action::kUsage;
      return options_;
    }
    const std::string error = console::ReadOptions(
        arguments, ExtractorOptions(), exists_,
        [this](const console::OptionSpec& option, const std::optional<std::string>& value) {
          // An option without a value arrives as "". Those that need one refuse the empty string
          // in Apply.
          Apply(static_cast<OptionId>(option.id), value.value_or(""));
          // False once help, version or an error has settled the result, which tells the reader to
          // stop.
          return !done_;
        },
        [this](const std::string& name) { options_.names.push_back(name); });
    // An error from the reader itself replaces whatever was gathered so far.
    if (!error.empty()) return UsageError(error);
    // Skips Conflict, which would turn a lone "--help" into a complaint that no archive is named.
    if (done_) return options_;
    const std::string conflict = Conflict(options_, modes_);
    if (!conflict.empty()) return UsageError(conflict);
    return options_;
  }

 private:
  void Apply(OptionId id, const std::string& value) {
    switch (id) {
      case kHelp:
        return Finish(Action::kHelp);
      case kVersion:
        return Finish(Action::kVersion);
      case kList:
        return SetMode(Mode::kList);
      case kTest:
        return SetMode(Mode::kTest);
      case kStdout:
        return SetMode(Mode::kToStdout);
      case kJson:
        options_.json = true;
        return;
      case kNull:
        options_.null_names = true;
        return;
      case kKeep:
        options_.keep_existing = true;
        return;
      case kBackup:
        options_.back_up_old = true;
        return;
      case kQuiet:
        options_.quiet = true;
        return;
      case kInclude:
        // An empty value is refused here and for --exclude, so the pattern lists never hold an
        // empty pattern.
        if (value.empty()) return Fail("--include needs a pattern");
        // Patterns add up in the order given, while a repeated -C below replaces the earlier
        // folder.
        options_.includes.push_back(value);
        return;
      case kExclude:
        if (value.empty()) return Fail("--exclude needs a pattern");
        options_.excludes.push_back(value);
        return;
      case kFolder:
        // An empty output_folder means that -C was not given, both to Conflict and as the working
        // folder, so an empty value cannot be stored.
        if (value.empty()) return Fail("-C needs a folder");
        options_.output_folder = value;
        return;
      case kNames:
        // The comparison is exact: "CP1252" is an error, too.
        if (value != "cp1252") return Fail("--names takes cp1252, not '" + value + "'");
        options_.names_cp1252 = true;
        return;
    }
  }

  void SetMode(Mode mode) {
    // The last mode wins here, but the count lets Conflict refuse more than one.
    options_.mode = mode;
    ++modes_;
  }

  // Help and version end the reading, whatever follows; so does an error.
  void Finish(Action action) {
    // Drops what was set before: "-l -q --help" gives kHelp with every other field at its default.
    options_ = Options();
    options_.action = action;
    done_ = true;
  }

  void Fail(std::string error) {
    // Replaces all settings, as Finish does, and keeps only the error text.
    options_ = UsageError(std::move(error));
    done_ = true;
  }

  // Held by reference, so it must outlive the parser; ParseOptions uses the parser up within a
  // single expression.
  const NameExists& exists_;
  Options options_;
  // How many mode options were applied, not which ones.
  int modes_ = 0;
  // Set when options_ is final and must not be checked or changed further.
  bool done_ = false;
};

}  // namespace

Options ParseOptions(const std::vector<std::string>& arguments, const NameExists& exists) {
  // A new parser for each call, since the mode count and the done flag are never reset.
  return Parser(exists).Parse(arguments);
}

Options ParseOptions(const std::vector<std::string>& arguments) {
  // A name counts as present when LookAtPlace returns a value for it; tests or other callers can
  // pass their own check to the form above.
  return ParseOptions(
      arguments, [](const std::string& name) { return platform::LookAtPlace(name).has_value(); });
}

}  // namespace extractor
