#include "console/terminal_text.h"

#include <gtest/gtest.h>

#include <algorithm>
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
      // Letters of every length stay: ü, €, 𝄞, and U+20000 (CJK).
      {"\xC3\xBC \xE2\x82\xAC \xF0\x9D\x84\x9E \xF0\xA0\x80\x80",
       "\xC3\xBC \xE2\x82\xAC \xF0\x9D\x84\x9E \xF0\xA0\x80\x80"},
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

// Characters that are valid UTF-8 but would make a name look like another:
// format characters, separators, private-use and unassigned code points.
TEST(TerminalTextTest, Utf8TerminalsSeeNoFormatCharacters) {
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      // U+202E turns the rest around: "a<U+202E>cod.exe" shows as "aexe.doc".
      {"a\xE2\x80\xAE"
       "cod.exe",
       "a\\xE2\\x80\\xAEcod.exe"},
      // U+2066-U+2069, the isolates.
      {"\xE2\x81\xA6 \xE2\x81\xA7 \xE2\x81\xA8 \xE2\x81\xA9",
       "\\xE2\\x81\\xA6 \\xE2\\x81\\xA7 \\xE2\\x81\\xA8 \\xE2\\x81\\xA9"},
      // U+200B-U+200F: zero width space, joiners, direction marks.
      {"\xE2\x80\x8B\xE2\x80\x8C\xE2\x80\x8D\xE2\x80\x8E\xE2\x80\x8F",
       "\\xE2\\x80\\x8B\\xE2\\x80\\x8C\\xE2\\x80\\x8D\\xE2\\x80\\x8E\\xE2\\x80\\x8F"},
      // U+2028 and U+2029, line and paragraph separators.
      {"a\xE2\x80\xA8z\xE2\x80\xA9", "a\\xE2\\x80\\xA8z\\xE2\\x80\\xA9"},
      // U+FEFF (byte order mark) and U+00AD (soft hyphen).
      {"\xEF\xBB\xBFx\xC2\xAD", "\\xEF\\xBB\\xBFx\\xC2\\xAD"},
      // U+E000 (private use), U+0378 and U+10FFFF (unassigned), a surrogate.
      {"\xEE\x80\x80 \xCD\xB8 \xF4\x8F\xBF\xBF \xED\xA0\x80",
       "\\xEE\\x80\\x80 \\xCD\\xB8 \\xF4\\x8F\\xBF\\xBF \\xED\\xA0\\x80"},
      // Letters pass: ü, CJK, an emoji, the hair space U+200A beside U+200B.
      {"\xC3\xBC \xE6\xBC\xA2\xE5\xAD\x97 \xF0\x9F\x98\x80 \xE2\x80\x8A",
       "\xC3\xBC \xE6\xBC\xA2\xE5\xAD\x97 \xF0\x9F\x98\x80 \xE2\x80\x8A"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EscapeForUtf8Terminal(c.name), c.shown) << c.shown;
  }
}

// Data for a terminal comes in pieces: the result is the same however the
// bytes are cut, and text keeps its line ends and tabs.
TEST(TerminalTextTest, DataKeepsLineEndsAndTabsWhereverItIsCut) {
  using Rule = TerminalData::Rule;
  const struct {
    Rule rule;
    std::string data;
    std::string shown;
  } cases[] = {
      {Rule::kUtf8, "line 1\r\nline 2\n\tx\r\n", "line 1\r\nline 2\n\tx\r\n"},
      {Rule::kUtf8, "\x1b]0;title\x07\x1b[2J", "\\x1B]0;title\\x07\\x1B[2J"},
      // A carriage return alone, also as the data's last byte.
      {Rule::kUtf8, "secret\rshown\r", "secret\\x0Dshown\\x0D"},
      {Rule::kUtf8, "\r\r\n\n\r", "\\x0D\r\n\n\\x0D"},
      {Rule::kUtf8, "\xC3\xBC\xE2\x80\xAE\xF0\x9F\x98\x80\xE2\x82",
       "\xC3\xBC\\xE2\\x80\\xAE\xF0\x9F\x98\x80\\xE2\\x82"},
      {Rule::kUtf8, "\x9b\xC2\x9b", "\\x9B\\xC2\\x9B"},
      {Rule::kCodePage, "a\r\nb\r\tc\x1b\x9b\x7f\xFC", "a\r\nb\\x0D\tc\\x1B\x9b\\x7F\xFC"},
  };
  for (const auto& c : cases) {
    // Whole, then cut once at every place, then byte by byte.
    for (size_t cut = 0; cut <= c.data.size() + 1; ++cut) {
      TerminalData data(c.rule);
      std::string shown;
      if (cut <= c.data.size()) {
        shown += data.Next(std::string_view(c.data).substr(0, cut));
        shown += data.Next(std::string_view(c.data).substr(cut));
      } else {
        for (const char byte : c.data) shown += data.Next(std::string_view(&byte, 1));
      }
      shown += data.End();
      EXPECT_EQ(shown, c.shown) << c.shown << " cut at " << cut;
    }
  }
}

// A long name is shown in pieces of bounded size that join to what its
// parts show one by one, whatever a piece's end falls on.
TEST(TerminalTextTest, ALongNameIsShownInPiecesThatJoinToItsShownForm) {
  const std::string unit = "a\x01\xF0\x9F\x98\x80\xFF\xE2\x80\xAE\x1b";
  std::string name;
  std::string shown;
  for (int i = 0; i < 50000; ++i) {
    name += unit;
    shown += ShownOnTerminal(unit);
  }
  std::string joined;
  size_t largest_piece = 0;
  ShowOnTerminalInPieces(name, [&](std::string_view piece) {
    joined.append(piece);
    largest_piece = std::max(largest_piece, piece.size());
  });
  EXPECT_EQ(joined, shown);
  EXPECT_LE(largest_piece, 65 * 1024u);
}

}  // namespace
}  // namespace console
