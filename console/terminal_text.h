// Names shown on a terminal. A name comes from an archive, a file system or
// a command line and may hold any byte; sent raw to a terminal, control
// bytes could move the cursor, retitle the window or hide earlier lines.
// Each byte that could be part of such a control is shown as "\xNN", two
// upper-case hexadecimal digits, instead.
#ifndef QUORVANE_CONSOLE_TERMINAL_TEXT_H_
#define QUORVANE_CONSOLE_TERMINAL_TEXT_H_

#include <string>
#include <string_view>

namespace console {

// For a terminal that reads UTF-8 (POSIX): every byte that is not part of a
// valid UTF-8 sequence of a printable character is escaped: bytes below
// 0x20, 0x7F, the C1 controls in either form (a byte 0x80-0x9F alone, or
// U+0080-U+009F as C2 80 to C2 9F; 8-bit terminals and the Linux console
// act on both), and every byte that does not form valid UTF-8 (stray,
// cut-off, overlong, surrogate or beyond U+10FFFF). Valid UTF-8 letters
// stay as they are.
std::string EscapeForUtf8Terminal(std::string_view text);

// For a terminal that shows the ANSI code page (Windows, where 0x9B is a
// character, not a control): bytes below 0x20 and 0x7F are escaped, every
// other byte stays.
std::string EscapeControlBytes(std::string_view text);

// `text` made safe for this system's terminal: one of the above.
std::string ShownOnTerminal(std::string_view text);

}  // namespace console

#endif  // QUORVANE_CONSOLE_TERMINAL_TEXT_H_
