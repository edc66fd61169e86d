/*
 * Walks the arguments once, left to right, and reports each option and name through callbacks in
 * the order given. The table decides what counts as an option and whether it takes a value; a
 * value may use up the following argument, which moves the shared position forward. An unknown
 * option ends the walk with a message, while a callback that returns false ends it with an empty
 * string, the same as a full read. The label and help text are built from the same table.
 */
#include "console/option_reader.h"

namespace console {

namespace {

const OptionSpec* WithLetter(const OptionTable& table, char letter) {
  for (const OptionSpec& option : table.options) {
    // A zero letter marks an option without a short form, so a zero byte in an argument must not
    // match it.
    if (option.letter != '\0' && option.letter == letter) return &option;
  }
  return nullptr;
}

// Whether `argument` ("-" and letters) is a bundle of short options: every
// letter is one, up to the first that takes a value, which takes the rest.
bool IsShortBundle(const OptionTable& table, const std::string& argument) {
  for (size_t i = 1; i < argument.size(); ++i) {
    const OptionSpec* option = WithLetter(table, argument[i]);
    if (option == nullptr) return false;
    // What follows is the value and need not be letters of the table. If `v` takes no value and
    // `o` takes one, "-vofile" is `v`, then `o` with "file".
    if (option->value != OptionValue::kNone) return true;
  }
  return true;
}

class Reader {
 public:
  Reader(const std::vector<std::string>& arguments, const OptionTable& table,
         const NameExists& exists, const OptionFound& on_option, const NameFound& on_name)
      : arguments_(arguments),
        table_(table),
        exists_(exists),
        on_option_(on_option),
        on_name_(on_name) {}

  std::string Read() {
    bool names_only = false;
    while (next_ < arguments_.size()) {
      const std::string& argument = arguments_[next_++];
      // An empty argument and a lone "-" are names, and so is everything after "--".
      if (names_only || argument.size() < 2 || argument[0] != '-') {
        on_name_(argument);
      } else if (argument == "--") {
        names_only = true;
      } else if (argument[1] == '-') {
        const OptionSpec* option = nullptr;
        std::optional<std::string> value;
        if (!LongOption(argument, option, value)) return "unknown option '" + argument + "'";
        // The empty result does not tell a stop from success, so the callback's owner must
        // remember that it stopped the reading.
        if (!on_option_(*option, value)) return "";
      } else if (IsShortBundle(table_, argument)) {
        if (!ShortBundle(argument)) return "";
      } else if (exists_(argument)) {
        // Reached only when the letters are no bundle: a valid bundle wins over a file of the same
        // name.
        on_name_(argument);  // such as "-old.pak", a file that is there
      } else {
        return "unknown option '" + argument +
               "'; to name a file that starts with '-', put -- before it: " + table_.program +
               " -- " + argument;
      }
    }
    return "";
  }

 private:
  // "--name", "--name=VALUE" or "--name VALUE", as the table has it.
  bool LongOption(const std::string& argument, const OptionSpec*& found,
                  std::optional<std::string>& value) {
    for (const OptionSpec& option : table_.options) {
      if (option.name == nullptr) continue;
      // Compared with the whole argument, so the names in the table include their dashes.
      const std::string name = option.name;
      // An option that takes its value only after "=" does not match by its bare name, and ends up
      // as unknown.
      if (argument == name && option.value != OptionValue::kAfterEquals) {
        found = &option;
        // Stays without a value when the arguments have run out; the callback has to deal with
        // that.
        if (option.value == OptionValue::kRequired) value = NextArgument();
        return true;
      }
      if (option.value != OptionValue::kNone && argument.rfind(name + "=", 0) == 0) {
        found = &option;
        // "--name=10" gives "10", and "--name=" gives an empty string, which differs from no value
        // at all.
        value = argument.substr(name.size() + 1);
        return true;
      }
    }
    return false;
  }

  // False when the reading stops.
  bool ShortBundle(const std::string& argument) {
    for (size_t i = 1; i < argument.size(); ++i) {
      // Never null here: IsShortBundle has checked every letter up to the first that takes a
      // value, and this loop goes no further.
      const OptionSpec& option = *WithLetter(table_, argument[i]);
      if (option.value != OptionValue::kNone) {
        return on_option_(option, i + 1 < argument.size()
                                      ? std::optional<std::string>(argument.substr(i + 1))
                                      : NextArgument());
      }
      if (!on_option_(option, std::nullopt)) return false;
    }
    return true;
  }

  // Takes the next argument whatever it looks like, even "--" or another option, and moves past it
  // so that Read does not see it again.
  std::optional<std::string> NextArgument() {
    if (next_ == arguments_.size()) return std::nullopt;
    return arguments_[next_++];
  }

  // References only, so a Reader must not outlive the call that made it.
  const std::vector<std::string>& arguments_;
  const OptionTable& table_;
  const NameExists& exists_;
  const OptionFound& on_option_;
  const NameFound& on_name_;
  size_t next_ = 0;
};

}  // namespace

std::string ReadOptions(const std::vector<std::string>& arguments, const OptionTable& table,
                        const NameExists& exists, const OptionFound& on_option,
                        const NameFound& on_name) {
  return Reader(arguments, table, exists, on_option, on_name).Read();
}

// Joins the forms that exist, such as "-o, --output FILE", or "--name=VALUE" when the value must
// follow an equals sign.
std::string OptionLabel(const OptionSpec& option) {
  std::string label;
  if (option.letter != '\0') label = std::string("-") + option.letter;
  if (option.name != nullptr) label += (label.empty() ? "" : ", ") + std::string(option.name);
  if (option.value_name != nullptr) {
    label +=
        (option.value == OptionValue::kAfterEquals ? "=" : " ") + std::string(option.value_name);
  }
  return label;
}

std::string OptionsHelp(const OptionTable& table, size_t column, size_t long_only_indent) {
  const std::string margin(column, ' ');
  std::string text;
  for (const OptionSpec& option : table.options) {
    std::string line = "  ";
    // An indent of 4 puts a lone "--name" under the one in "-x, --name".
    if (option.letter == '\0') line.append(long_only_indent, ' ');
    line += OptionLabel(option);
    // Strictly less, so at least one space parts label and help. With a column of 20, a label line
    // of 12 gets 8 spaces; one of 20 or more sends the help to the next line.
    if (line.size() < column) {
      line.resize(column, ' ');
    } else {
      line += "\r\n" + margin;
    }
    for (const char* c = option.help; *c != '\0'; ++c) {
      // A line break inside the help text also returns to the help column.
      line += *c == '\n' ? "\r\n" + margin : std::string(1, *c);
    }
    text += line + "\r\n";
  }
  return text;
}

}  // namespace console
