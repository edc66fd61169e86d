#include "platform/command_line.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using Items = std::vector<std::string>;

struct SplitCase {
  std::string line;
  Items arguments;
};

TEST(SplitCommandLineTest, SplitsAtControlBytesAndSpacesWithQuotesGrouping) {
  const SplitCase cases[] = {
      SplitCase{"", {}},
      SplitCase{"quorvane.exe", {}},
      SplitCase{"quorvane.exe *.pak", {"*.pak"}},
      // The program's own path is skipped even when quoted with spaces.
      SplitCase{"\"C:\\Program Files\\quorvane.exe\" data.pak", {"data.pak"}},
      // Any byte from 1 to 32 separates, runs of them count once.
      SplitCase{"q \t\x01\x1f a\r\nb  ", {"a", "b"}},
      // Quotes group and are dropped, also in the middle of an item.
      SplitCase{"q \"my file.pak\" x", {"my file.pak", "x"}},
      SplitCase{"q a\"b c\"d", {"ab cd"}},
      SplitCase{"q \"\"", {""}},
      // An unclosed quote runs to the end.
      SplitCase{"q \"a b", {"a b"}},
      // No escape character: a backslash stays, and ends no quote.
      SplitCase{"q \"a\\\" b\\\\\"c", {"a\\", "b\\\\c"}},
      SplitCase{"q C:\\games\\*.pak", {"C:\\games\\*.pak"}},
      // Bytes above 127 pass unchanged; the line ends at a 0 byte.
      SplitCase{"q \xe9t\xe9.pak", {"\xe9t\xe9.pak"}},
      SplitCase{std::string("q a\0b", 5), {"a"}},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(SplitCommandLine(c.line), c.arguments) << c.line;
  }
}

}  // namespace
}  // namespace platform
