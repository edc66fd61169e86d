/*
 * Turns the command line into a MountOptions value. The option table serves both the parser and
 * the help text; console::ReadOptions walks the arguments and calls back into a Parser, which
 * stores option values and collects the plain names. Parse checks the names only once the reading
 * has ended, so options may stand before, between or after them. Errors are returned as an action
 * with its text, not printed here.
 */
#include "mount/mount_options.h"

#include <utility>

namespace mount {

namespace {

// These ids go into the table and come back through option.id, where Apply switches on them; a new
// option needs all three.
enum OptionId { kFuseOption, kForeground, kNames, kCache, kQuiet, kHelp, kVersion };

}  // namespace

const console::OptionTable& MountOptionTable() {
  using console::OptionValue;
  // Built on the first call and shared from then on, so the reference stays valid.
  static const console::OptionTable table{
      "quorvane-mount",
      {
          {kFuseOption, 'o', nullptr, OptionValue::kRequired, "OPT[,OPT]",
           "mount options for FUSE (allow_other, ...); may be repeated"},
          {kForeground, 'f', nullptr, OptionValue::kNone, nullptr,
           "stay in the foreground, serving until unmounted"},
          {kNames, 0, "--names", OptionValue::kAfterEquals, "cp1252",
           "the archive's names are Windows code page 1252"},
          {kCache, 0, "--cache", OptionValue::kRequired, "SIZE",
           "keep up to SIZE of inflated data for the reads that follow\n"
           "(64M by default; K, M or G)"},
          {kQuiet, 'q', "--quiet", OptionValue::kNone, nullptr,
           "do not report the entries whose data is damaged"},
          {kHelp, 'h', "--help", OptionValue::kNone, nullptr, "show this text"},
          {kVersion, 0, "--version", OptionValue::kNone, nullptr, "show the version"},
      }};
  return table;
}

std::optional<uint64_t> ParseSize(const std::string& text) {
  uint64_t count = 0;
  size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Checked before multiplying, with room left for a 9: the limit is 1844674407370955160. Twenty
    // nines are refused at the last digit, when count is already 9999999999999999999.
    if (count > (UINT64_MAX - 9) / 10) return std::nullopt;
    count = count * 10 + static_cast<uint64_t>(text[i] - '0');
  }
  // Needs at least one digit and at most one character after the digits. "M" stops at i = 0;
  // "12MB" stops at i = 2, and 3 < 4 refuses it.
  if (i == 0 || i + 1 < text.size()) return std::nullopt;
  int shift = 0;
  if (i < text.size()) {
    switch (text[i]) {
      case 'K':
      case 'k':
        shift = 10;
        break;
      case 'M':
      case 'm':
        shift = 20;
        break;
      case 'G':
      case 'g':
        shift = 30;
        break;
      default:
        return std::nullopt;
    }
  }
  // Refuses a count whose high bits the shift would drop. For G the limit is 2^34 - 1, so
  // 17179869183G passes and 17179869184G does not.
  if (count > (UINT64_MAX >> shift)) return std::nullopt;
  return count << shift;
}

namespace {

MountOptions UsageError(std::string error) {
  MountOptions options;
  options.action = Action::kUsageError;
  options.error = std::move(error);
  return options;
}

class Parser {
 public:
  MountOptions Parse(const std::vector<std::string>& arguments, const console::NameExists& exists) {
    const std::string error = console::ReadOptions(
        arguments, MountOptionTable(), exists,
        [this](const console::OptionSpec& option, const std::optional<std::string>& value) {
          return Apply(static_cast<OptionId>(option.id), value);
        },
        [this](const std::string& name) { names_.push_back(name); });
    if (!error.empty()) return UsageError(error);
    // Comes before the count of names, so that "--help x" shows the help; it also returns the
    // error that Fail stored.
    if (options_.action != Action::kMount) return options_;
    if (names_.size() != 2) return UsageError("give an archive and a folder");
    options_.archive = names_[0];
    options_.folder = names_[1];
    return options_;
  }

 private:
  // False when the reading ends: help, version, or a wrong value.
  bool Apply(OptionId id, const std::optional<std::string>& value) {
    switch (id) {
      case kHelp:
        return Finish(Action::kHelp);
      case kVersion:
        return Finish(Action::kVersion);
      case kFuseOption:
        if (!value || value->empty()) return Fail("-o needs mount options");
        // Each -o adds to the list, whereas a repeated --cache replaces the earlier size.
        options_.fuse_options.push_back(*value);
        return true;
      case kForeground:
        options_.foreground = true;
        return true;
      case kNames:
        if (*value != "cp1252") return Fail("--names takes cp1252, not '" + *value + "'");
        options_.names_cp1252 = true;
        return true;
      case kCache: {
        if (!value) return Fail("--cache needs a size");
        const std::optional<uint64_t> size = ParseSize(*value);
        if (!size) return Fail("--cache needs a size such as 64M, not '" + *value + "'");
        options_.cache_bytes = *size;
        return true;
      }
      case kQuiet:
        options_.quiet = true;
        return true;
    }
    return true;
  }

  bool Finish(Action action) {
    // Starts afresh, so that nothing read before --help or --version is carried along.
    options_ = MountOptions();
    options_.action = action;
    return false;
  }

  bool Fail(std::string error) {
    options_ = UsageError(std::move(error));
    // False stops ReadOptions; the error travels in options_, not in its returned string.
    return false;
  }

  MountOptions options_;
  std::vector<std::string> names_;
};

}  // namespace

MountOptions ParseMountOptions(const std::vector<std::string>& arguments,
                               const console::NameExists& exists) {
  return Parser().Parse(arguments, exists);
}

}  // namespace mount
