// Each program's table of options against what the program does with it,
// what --help shows and what its man page lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console/option_reader.h"
#include "extractor/options.h"
#include "extractor/transcript.h"
#include "packer/pack_options.h"
#include "packer/pack_transcript.h"
#ifdef QUORVANE_TEST_MOUNT
#include "mount/mount_options.h"
#include "mount/mount_run.h"
#endif

namespace {

using Arguments = std::vector<std::string>;

// A file that cannot be read gives an empty string, which the test checks for before it uses a man
// page.
std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The brackets keep the boundaries visible: "a", "b" gives "[a][b]" but "ab" gives "[ab]".
std::string Joined(const Arguments& arguments) {
  std::string text;
  for (const std::string& argument : arguments) text += "[" + argument + "]";
  return text;
}

// "-l" and "--list" for each row.
std::set<std::string> TableForms(const console::OptionTable& table) {
  std::set<std::string> forms;
  for (const console::OptionSpec& option : table.options) {
    if (option.letter != '\0') forms.insert(std::string("-") + option.letter);
    if (option.name != nullptr) forms.insert(option.name);
  }
  return forms;
}

// The options the man page's OPTIONS section gives a paragraph: the
// "-l" and "--list" on the line after each ".TP".
std::set<std::string> ManPageForms(const std::string& page) {
  // The search for the next heading starts one past this one's newline, or it would find this
  // heading again. When OPTIONS is the last section, `end` is npos and substr runs to the end of
  // the page.
  const size_t start = page.find("\n.SH OPTIONS\n");
  const size_t end = page.find("\n.SH ", start + 1);
  std::istringstream section(page.substr(start, end - start));
  // The first group keeps a dash inside a word from starting an option; the second is the option
  // itself. "-l, --list" gives both forms, and "--names=cp1252" gives "--names", since "=" ends
  // the match.
  const std::regex form("(^|[^-A-Za-z0-9])(--?[A-Za-z0-9][-A-Za-z0-9]*)");
  std::set<std::string> forms;
  bool tagged = false;
  for (std::string line; std::getline(section, line);) {
    if (tagged) {
      // Escaped dashes become plain ones, then font switches go: "\fB\-l" becomes "\fB-l" and then
      // "-l". With the switch left in, its "B" would stand right before the dash and the pattern
      // would pass over the option.
      line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
      line = std::regex_replace(line, std::regex(R"(\\f[BIR])"), "");
      for (std::sregex_iterator i(line.begin(), line.end(), form), last; i != last; ++i) {
        forms.insert((*i)[2]);
      }
    }
    // Set after the line has been looked at, so only the line right after ".TP" is searched, not
    // the description below it.
    tagged = line == ".TP";
  }
  return forms;
}

// The labels of --help's option lines ("-l, --list", "--names=cp1252"),
// without "--", which is no option.
std::set<std::string> HelpLabels(const std::string& help) {
  std::set<std::string> labels;
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("  ", 0) != 0) continue;
    const size_t begin = line.find_first_not_of(' ');
    if (begin == std::string::npos || line[begin] != '-') continue;
    // A label ends at the first double space or carriage return, or else at the end of the line.
    // The single space in "-l, --list" does not end it.
    const size_t end = std::min(line.find("  ", begin), line.find('\r', begin));
    const std::string label = line.substr(begin, end - begin);
    if (label != "--") labels.insert(label);
  }
  return labels;
}

// One program as the test sees it. `outcome` turns each parser's own result type into text, so one
// loop can check all the programs.
struct Program {
  const char* name;
  const console::OptionTable& table;
  std::string help;
  std::string man_page;
  // What a command line comes to, everything the parser decided, as text;
  // no file starting with "-" is there.
  std::function<std::string(const Arguments&)> outcome;
  // Command lines an option is added to: each row must change what at
  // least one of them comes to.
  std::vector<Arguments> plain;
};

std::vector<Program> Programs() {
  const std::string man = std::string(QUORVANE_SOURCE_DIR) + "/man/";
  // Tells the parser that no name it asks about exists, whatever files lie where the tests run.
  const auto none = [](const std::string&) { return false; };
  return {
      {"quorvane",
       extractor::ExtractorOptions(),
       extractor::HelpText(),
       ReadText(man + "quorvane.1"),
       [none](const Arguments& arguments) {
         const extractor::Options o = extractor::ParseOptions(arguments, none);
         std::ostringstream text;
         // A field that an option sets has to appear in this text: if it is left out, that option
         // seems to change nothing and the test fails. The bars keep neighbouring fields apart.
         text << int(o.action) << int(o.mode) << o.json << o.null_names << o.keep_existing
              << o.back_up_old << o.quiet << o.names_cp1252 << "|" << o.output_folder << "|"
              << Joined(o.includes) << "|" << Joined(o.excludes) << "|" << Joined(o.names) << "|"
              << o.error;
         return text.str();
       },
       {{"a.pak"}}},
      {"quorvane-pack",
       packer::PackerOptions(),
       packer::HelpText(),
       ReadText(man + "quorvane-pack.1"),
       [none](const Arguments& arguments) {
         const packer::PackOptions o = packer::ParsePackOptions(arguments, none);
         std::ostringstream text;
         // An option that repeats a default changes nothing against the first command line below,
         // but it can against the one that starts with --store.
         text << int(o.action) << int(o.method) << o.level << o.names_cp1252 << o.quiet << "|"
              << o.archive << "|" << o.folder << "|" << o.base << "|" << o.error;
         return text.str();
       },
       {{"a.pak", "dir"}, {"--store", "a.pak", "dir"}}},
#ifdef QUORVANE_TEST_MOUNT  // built where libfuse3 is
      {"quorvane-mount",
       mount::MountOptionTable(),
       mount::MountHelpText(),
       ReadText(man + "quorvane-mount.1"),
       [none](const Arguments& arguments) {
         const mount::MountOptions o = mount::ParseMountOptions(arguments, none);
         std::ostringstream text;
         text << int(o.action) << o.foreground << o.names_cp1252 << o.quiet << o.cache_bytes << "|"
              << Joined(o.fuse_options) << "|" << o.archive << "|" << o.folder << "|" << o.error;
         return text.str();
       },
       {{"a.pak", "dir"}}},
#endif
  };
}

// Compares whole sets, so an option too many in the man page or the help fails just as a missing
// one does. Then it runs the parser on each form in the table, and on the letters the table does
// not have.
TEST(OptionTablesTest, ParserHelpAndManPageHoldTheSameOptions) {
  for (const Program& program : Programs()) {
    SCOPED_TRACE(program.name);
    // Ends the whole test, later programs included, because ManPageForms throws on an empty page.
    ASSERT_FALSE(program.man_page.empty());
    EXPECT_EQ(ManPageForms(program.man_page), TableForms(program.table));

    std::set<std::string> labels;
    for (const console::OptionSpec& option : program.table.options) {
      labels.insert(console::OptionLabel(option));
    }
    EXPECT_EQ(HelpLabels(program.help), labels);

    // Every form of every row is read, and does what a row of its own
    // does: it changes the outcome.
    for (const console::OptionSpec& option : program.table.options) {
      std::vector<Arguments> forms;
      const std::string value = option.value_name != nullptr ? option.value_name : "";
      if (option.letter != '\0') forms.push_back({std::string("-") + option.letter});
      if (option.name != nullptr) forms.push_back({option.name});
      for (Arguments& form : forms) {
        // The table's value name serves as the value itself, so "--names" with the value name
        // "cp1252" is tried as "--names=cp1252". A required value follows as an argument of its
        // own, "1", which can be read as a name or as a number.
        if (option.value == console::OptionValue::kAfterEquals) form[0] += "=" + value;
        if (option.value == console::OptionValue::kRequired) form.push_back("1");
        SCOPED_TRACE(Joined(form));
        bool changed = false;
        for (const Arguments& plain : program.plain) {
          Arguments arguments = plain;
          arguments.insert(arguments.end(), form.begin(), form.end());
          const std::string outcome = program.outcome(arguments);
          // The outcome includes the parser's error text, so an option it does not know would also
          // count as a change. This check rules that out.
          EXPECT_EQ(outcome.find("unknown option"), std::string::npos) << outcome;
          // One differing command line is enough, but each is still run for the check above.
          changed = changed || outcome != program.outcome(plain);
        }
        EXPECT_TRUE(changed);
      }
    }
    // And no other letter is an option.
    const std::set<std::string> forms = TableForms(program.table);
    // In ASCII this range covers digits and both cases of letters, with punctuation between them
    // that isalnum leaves out.
    for (char letter = '0'; letter <= 'z'; ++letter) {
      if (!std::isalnum(static_cast<unsigned char>(letter))) continue;
      const std::string option = std::string("-") + letter;
      if (forms.count(option) != 0) continue;
      Arguments arguments = program.plain[0];
      arguments.push_back(option);
      // The quoted option must be in the message, so an error about something else does not pass.
      EXPECT_NE(program.outcome(arguments).find("unknown option '" + option + "'"),
                std::string::npos)
          << option;
    }
  }
}

}  // namespace
