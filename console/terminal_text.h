// Names shown on a terminal. A name comes from an archive, a file system or
// a command line and may hold any byte; sent raw to a terminal, control
// bytes could move the cursor, retitle the window or hide earlier lines,
// and format characters could make it look like another name. Each byte
// that could be part of such a thing is shown as "\xNN", two upper-case
// hexadecimal digits, instead.
#ifndef QUORVANE_CONSOLE_TERMINAL_TEXT_H_
#define QUORVANE_CONSOLE_TERMINAL_TEXT_H_

#include <functional>
#include <string>
#include <string_view>

namespace console {

// For a terminal that reads UTF-8 (POSIX): every byte that is not part of a
// valid UTF-8 sequence of a shown character is escaped: the bytes of a
// control (C0 or C1, in either form: a byte 0x80-0x9F alone, which 8-bit
// terminals and the Linux console act on, or U+0080-U+009F as UTF-8), a
// format character (U+202E, U+200B, U+FEFF...), a line or paragraph
// separator, a private-use or unassigned code point (see
// IsUnshownCodePoint), and every byte that does not form valid UTF-8
// (stray, cut-off, overlong, surrogate or beyond U+10FFFF). Letters stay
// as they are.
std::string EscapeForUtf8Terminal(std::string_view text);

// For a terminal that shows the ANSI code page (Windows, where 0x9B is a
// character, not a control): bytes below 0x20 and 0x7F are escaped, every
// other byte stays.
std::string EscapeControlBytes(std::string_view text);

// `text` made safe for this system's terminal: one of the above.
std::string ShownOnTerminal(std::string_view text);
// The same, handed to `write` a piece at a time (pieces of some KiB), so
// that a name of any length costs no more than a piece besides itself.
void ShowOnTerminalInPieces(std::string_view text,
                            const std::function<void(std::string_view)>& write);

// Data of any length (the entries -p writes) made safe for a terminal as it
// comes, piece by piece: escaped as names are, except that a line feed, a
// tab, and a carriage return directly followed by a line feed pass, so that
// text stays readable (a carriage return alone could hide what went before
// it on the line). The form of a byte at a piece's end may depend on the
// next piece (a carriage return, the start of a UTF-8 sequence cut there):
// such bytes are held back until the next piece, or End.
class TerminalData {
 public:
  enum class Rule { kUtf8, kCodePage };
  // This system's terminal's rule.
  TerminalData();
  explicit TerminalData(Rule rule) : rule_(rule) {}

  // The shown form of what is decided once `piece` follows what came before.
  std::string Next(std::string_view piece);
  // The shown form of the bytes held back: the data has ended.
  std::string End();

 private:
  std::string Shown(std::string_view data, bool ended);

  Rule rule_;
  std::string held_;
};

}  // namespace console

#endif  // QUORVANE_CONSOLE_TERMINAL_TEXT_H_
