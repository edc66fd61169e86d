/*
 * Pins down how ParseOptions turns a command line into an Options value: which action and mode it
 * picks, which arguments count as archive names, and which combinations it refuses with what
 * message. The tests share no state; each feeds argument lists to the parser and compares the
 * fields that matter there. In the tables a failed check of the action prints an error text, which
 * points to the row.
 */
#include "driver/options.h"

#include <gtest/gtest.h>

namespace driver {
namespace {

using Arguments = std::vector<std::string>;

TEST(OptionsTest, NamesAndOptionsInAnyOrder) {
  const Options plain = ParseOptions({"data.pak"});
  EXPECT_EQ(plain.action, Action::kRun);
  EXPECT_EQ(plain.mode, Mode::kExtract);
  EXPECT_EQ(plain.names, Arguments{"data.pak"});

  // Covers both ways to give a value, as the next argument (-i *.lua) and after "="
  // (--exclude=t*). Repeated options add up in the order given, and "b*.pak" stays a name although
  // it stands between options.
  const Options many = ParseOptions({"a.pak", "-i", "*.lua", "--exclude=t*", "b*.pak", "-x", "-q",
                                     "--include", "data/", "-C", "out", "-n", "--names=cp1252"});
  EXPECT_EQ(many.action, Action::kRun) << many.error;
  EXPECT_EQ(many.names, (Arguments{"a.pak", "b*.pak"}));
  EXPECT_EQ(many.includes, (Arguments{"*.lua", "data/"}));
  EXPECT_EQ(many.excludes, (Arguments{"t*", "-q"}));  // an option's value may start with "-"
  EXPECT_EQ(many.output_folder, "out");
  EXPECT_TRUE(many.keep_existing);
  EXPECT_FALSE(many.quiet);
  EXPECT_TRUE(many.names_cp1252);

  const struct {
    Arguments arguments;
    Mode mode;
    bool json, quiet;
  } modes[] = {
      {{"-l", "a"}, Mode::kList, false, false},
      {{"--list", "--json", "a"}, Mode::kList, true, false},
      {{"-t", "-q", "a"}, Mode::kTest, false, true},
      {{"--test", "a"}, Mode::kTest, false, false},
      {{"a", "-p"}, Mode::kToStdout, false, false},
      {{"--stdout", "--quiet", "a"}, Mode::kToStdout, false, true},
  };
  // json and quiet are compared in every row, so a mode option that switched on either by itself
  // would fail here.
  for (const auto& c : modes) {
    const Options options = ParseOptions(c.arguments);
    EXPECT_EQ(options.action, Action::kRun) << options.error;
    EXPECT_EQ(options.mode, c.mode);
    EXPECT_EQ(options.json, c.json);
    EXPECT_EQ(options.quiet, c.quiet);
  }
}

TEST(OptionsTest, WhatIsNotExactlyAnOptionIsAName) {
  const struct {
    Arguments arguments;
    Arguments names;
  } cases[] = {
      {{"-out.pak"}, {"-out.pak"}},  // no option: a name, as it always was
      {{"-"}, {"-"}},
      {{"-lq", "a"}, {"-lq", "a"}},  // options are not run together
      {{"--", "-x.pak", "--list"}, {"-x.pak", "--list"}},
      {{"-l", "--", "-l"}, {"-l"}},
  };
  // Only the action and the names are compared. In the last row the first -l is taken as an
  // option, while the same text after "--" must come out as a name.
  for (const auto& c : cases) {
    const Options options = ParseOptions(c.arguments);
    EXPECT_EQ(options.action, Action::kRun) << options.error;
    EXPECT_EQ(options.names, c.names);
  }
}

TEST(OptionsTest, HelpVersionUsageAndErrors) {
  EXPECT_EQ(ParseOptions({}).action, Action::kUsage);
  // Help wins over the unknown option behind it; the same --bogus without --help is an error in
  // the table below.
  EXPECT_EQ(ParseOptions({"a", "--help", "--bogus"}).action, Action::kHelp);
  EXPECT_EQ(ParseOptions({"-h"}).action, Action::kHelp);
  EXPECT_EQ(ParseOptions({"--version"}).action, Action::kVersion);
  // The message may name the long form of what was typed: -i without a value is reported as
  // --include. In the last row "--" itself does not count as a name.
  const struct {
    Arguments arguments;
    const char* error;
  } errors[] = {
      {{"--bogus", "a"}, "unknown option '--bogus'"},
      {{"a", "-i"}, "--include needs a pattern"},
      {{"a", "--include="}, "--include needs a pattern"},
      {{"a", "-x"}, "--exclude needs a pattern"},
      {{"a", "-C"}, "-C needs a folder"},
      {{"a", "--names=utf8"}, "--names takes cp1252, not 'utf8'"},
      {{"-l", "-t", "a"}, "choose one of --list, --test and --stdout"},
      {{"-p", "-l", "a"}, "choose one of --list, --test and --stdout"},
      {{"--json", "a"}, "--json goes with --list"},
      {{"-t", "-n", "a"}, "--keep goes with extracting into files"},
      {{"-p", "-C", "out", "a"}, "-C goes with extracting into files"},
      {{"-l"}, "give an archive's name or a mask"},
      {{"-q", "--"}, "give an archive's name or a mask"},
  };
  for (const auto& c : errors) {
    const Options options = ParseOptions(c.arguments);
    EXPECT_EQ(options.action, Action::kUsageError) << c.error;
    EXPECT_EQ(options.error, c.error);
  }
}

}  // namespace
}  // namespace driver
