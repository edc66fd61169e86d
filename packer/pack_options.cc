/*
 * Holds the packer's option table and turns the command line into a PackOptions. The reader calls
 * Parser::Apply for each option and collects the plain names; Parse then checks the combination
 * and fills in archive, folder and action. Mistakes are returned as an action with an error text,
 * not thrown. SettingsOf afterwards hands core the fields it works with.
 */
#include "packer/pack_options.h"

#include <optional>
#include <utility>

#include "platform/file_system.h"

namespace packer {

namespace {

// The options' names for the table and the parser.
enum OptionId { kZlib, kStore, kLevel, kBase, kDiff, kDryRun, kNames, kQuiet, kHelp, kVersion };

}  // namespace

const console::OptionTable& PackerOptions() {
  using console::OptionValue;
  // Built at the first call and kept for the program's life, so the returned reference stays
  // valid. The ids in it are OptionId values, which Parse casts back, so an option added here
  // needs its case in Apply too.
  static const console::OptionTable table{
      "quorvane-pack",
      {
          {kZlib, 0, "--zlib", OptionValue::kNone, nullptr, "compress every file (the default)"},
          {kStore, 0, "--store", OptionValue::kNone, nullptr, "store every file as it is"},
          {kLevel, 0, "--level", OptionValue::kRequired, "N",
           "zlib level, 0 (fastest) to 9 (smallest); 6 by default"},
          {kBase, 0, "--base", OptionValue::kRequired, "OLD",
           "take each file the archive OLD holds with the same bytes from OLD, as packed\n"
           "there, instead of packing it again (OLD may be ARCHIVE itself)"},
          {kDiff, 0, "--diff", OptionValue::kRequired, "OLD",
           "write nothing: list every name as added, removed, changed or unchanged"},
          {kDryRun, 0, "--dry-run", OptionValue::kNone, nullptr,
           "with --base: write nothing, and list what --diff OLD would"},
          {kNames, 0, "--names", OptionValue::kAfterEquals, "cp1252",
           "store the names in Windows code page 1252, as the game on Windows\n"
           "reads them (this system's names are taken as UTF-8)"},
          {kQuiet, 'q', "--quiet", OptionValue::kNone, nullptr,
           "print only the entries left out or not packed, and the last line"},
          {kHelp, 'h', "--help", OptionValue::kNone, nullptr, "show this text"},
          {kVersion, 0, "--version", OptionValue::kNone, nullptr, "show the version"},
      }};
  return table;
}

namespace {

bool ParseLevel(const std::string& text, int& level) {
  // Exactly one digit passes: "10", "+5" and an empty text are refused, and `level` is then left
  // as it was.
  if (text.size() != 1 || text[0] < '0' || text[0] > '9') return false;
  level = text[0] - '0';
  return true;
}

PackOptions UsageError(std::string error) {
  // Starts from fresh options, so that nothing read before the mistake goes along with the error.
  PackOptions options;
  options.action = Action::kUsageError;
  options.error = std::move(error);
  return options;
}

// Applies each option the reader finds, then checks that they fit
// together and with the names.
class Parser {
 public:
  explicit Parser(const console::NameExists& exists) : exists_(exists) {}

  PackOptions Parse(const std::vector<std::string>& arguments) {
    const std::string error = console::ReadOptions(
        arguments, PackerOptions(), exists_,
        [this](const console::OptionSpec& option, const std::optional<std::string>& value) {
          return Apply(static_cast<OptionId>(option.id), value);
        },
        [this](const std::string& name) { names_.push_back(name); });
    if (!error.empty()) return UsageError(error);
    // While options are read, only help, version and a wrong value change the action, and each
    // ends the reading. The result is complete then, and the checks below must not replace it with
    // a complaint about missing names.
    if (options_.action != Action::kPack) return options_;
    // Handled ahead of --dry-run, because --diff takes a single name, the folder; its archive came
    // as the option's value. A --dry-run given beside it changes nothing.
    if (!diff_.empty()) {
      if (!options_.base.empty()) return UsageError("give --base or --diff, not both");
      if (names_.size() != 1) return UsageError("give --diff an archive, then a folder");
      if (options_.quiet) return UsageError(kQuietGoesWithPacking);
      options_.action = Action::kDiff;
      // The old archive stands in both fields, as there is no new archive to name.
      options_.base = options_.archive = diff_;
      options_.folder = names_[0];
      return options_;
    }
    if (dry_run_ && options_.base.empty()) return UsageError("--dry-run needs --base");
    if (names_.size() != 2) return UsageError("give an archive and a folder");
    if (dry_run_ && options_.quiet) return UsageError(kQuietGoesWithPacking);
    // Unlike --diff, this keeps the two archives apart: `base` is the one compared with, `archive`
    // the one that packing would write.
    if (dry_run_) options_.action = Action::kDiff;
    options_.archive = names_[0];
    options_.folder = names_[1];
    return options_;
  }

 private:
  static constexpr char kQuietGoesWithPacking[] = "--quiet goes with packing";

  // False when the reading ends: help, version, or a wrong value.
  bool Apply(OptionId id, const std::optional<std::string>& value) {
    switch (id) {
      case kHelp:
        return Finish(Action::kHelp);
      case kVersion:
        return Finish(Action::kVersion);
      case kZlib:
        // --zlib and --store set the same field, so the later of the two on the command line wins.
        options_.method = pak::kMethodZlib;
        return true;
      case kStore:
        options_.method = pak::kMethodStore;
        return true;
      case kLevel:
        if (!value) return Fail("--level needs a number from 0 to 9");
        if (!ParseLevel(*value, options_.level)) {
          return Fail("--level needs a number from 0 to 9, not '" + *value + "'");
        }
        return true;
      case kBase:
        // An empty value is refused here because an empty `base` stands for "not given" in Parse;
        // let through, the option would be dropped in silence. The same goes for --diff below.
        if (!value || value->empty()) return Fail("--base needs an archive");
        options_.base = *value;
        return true;
      case kDiff:
        if (!value || value->empty()) return Fail("--diff needs an archive");
        diff_ = *value;
        return true;
      case kDryRun:
        dry_run_ = true;
        return true;
      case kNames:
        if (*value != "cp1252") return Fail("--names takes cp1252, not '" + *value + "'");
        options_.names_cp1252 = true;
        return true;
      case kQuiet:
        options_.quiet = true;
        return true;
    }
    return true;
  }

  bool Finish(Action action) {
    // Drops everything read so far, so `--store --help` gives plain help. Returning false tells
    // the reader to stop, and later arguments are not applied.
    options_ = PackOptions();
    options_.action = action;
    return false;
  }

  bool Fail(std::string error) {
    options_ = UsageError(std::move(error));
    return false;
  }

  // Kept by reference, which is enough because a Parser lives only for one ParsePackOptions call.
  const console::NameExists& exists_;
  PackOptions options_;
  std::vector<std::string> names_;
  std::string diff_;
  bool dry_run_ = false;
};

}  // namespace

PackOptions ParsePackOptions(const std::vector<std::string>& arguments,
                             const console::NameExists& exists) {
  return Parser(exists).Parse(arguments);
}

PackOptions ParsePackOptions(const std::vector<std::string>& arguments) {
  // A name counts as existing when the file system finds something at that place; the overload
  // above lets the caller decide that instead.
  return ParsePackOptions(
      arguments, [](const std::string& name) { return platform::LookAtPlace(name).has_value(); });
}

core::PackSettings SettingsOf(const PackOptions& options) {
  // The action, the error text and `quiet` are not passed on: they steer the program and its
  // printing, not the packing. A new option that changes what is packed must be copied here, or
  // core will not see it.
  core::PackSettings settings;
  settings.folder = options.folder;
  settings.archive = options.archive;
  settings.method = options.method;
  settings.level = options.level;
  settings.base = options.base;
  settings.names_cp1252 = options.names_cp1252;
  return settings;
}

}  // namespace packer
