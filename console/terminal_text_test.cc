#include "console/terminal_text.h"

#include <gtest/gtest.h>

#include <string>

namespace console {
namespace {

using namespace std::string_literals;

TEST(TerminalTextTest, EscapesControlBytesOnly) {
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"", ""},
      {"plain/name.txt", "plain/name.txt"},
      {"a\0b"s, "a\\x00b"},
      {"\x01\x1F", "\\x01\\x1F"},
      {"\x1b]0;title\x07", "\\x1B]0;title\\x07"},
      {"line\r\nbreak", "line\\x0D\\x0Abreak"},
      {"tab\there", "tab\\x09here"},
      {"del\x7f", "del\\x7F"},
      {" ~", " ~"},                      // 0x20 and 0x7E are printable
      {"\x80\x9b\xff", "\x80\x9b\xff"},  // bytes of the code page pass unchanged
      {"back\\slash", "back\\slash"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EscapeControlBytes(c.name), c.shown) << c.shown;
  }
}

}  // namespace
}  // namespace console
