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

TEST(TerminalTextTest, Utf8TerminalsSeeOnlyPrintableCharacters) {
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"plain/name.txt", "plain/name.txt"},
      {"a\0b\x1b]0;t\x07\x7f"s, "a\\x00b\\x1B]0;t\\x07\\x7F"},
      // Letters of every length stay: ü, €, 𝄞, and the last code point.
      {"\xC3\xBC \xE2\x82\xAC \xF0\x9D\x84\x9E \xF4\x8F\xBF\xBF",
       "\xC3\xBC \xE2\x82\xAC \xF0\x9D\x84\x9E \xF4\x8F\xBF\xBF"},
      // C1 controls, alone (CSI, OSC, DCS, ST) and as UTF-8 (U+009B, U+0080).
      {"\x9b"
       "31m\x9d\x90\x9c",
       "\\x9B31m\\x9D\\x90\\x9C"},
      {"\xC2\x9B"
       "31m \xC2\x80 \xC2\x9F \xC2\xA0",
       "\\xC2\\x9B31m \\xC2\\x80 \\xC2\\x9F \xC2\xA0"},
      // Not UTF-8: code page letters, cut-off, overlong, surrogate, too big.
      {"caf\xE9", "caf\\xE9"},
      {"\xE2\x82", "\\xE2\\x82"},
      {"\xC0\xAF \xE0\x80\xAF", "\\xC0\\xAF \\xE0\\x80\\xAF"},
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},
      {"\xF4\x90\x80\x80 \xF5\x80\x80\x80", "\\xF4\\x90\\x80\\x80 \\xF5\\x80\\x80\\x80"},
      // A valid letter right after a broken sequence is shown as it is.
      {"\xE2\xC3\xBC", "\\xE2\xC3\xBC"},
      {"back\\slash", "back\\slash"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EscapeForUtf8Terminal(c.name), c.shown) << c.shown;
  }
}

}  // namespace
}  // namespace console
