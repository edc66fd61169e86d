// Names shown on a terminal. A name comes from an archive or a file system
// and may hold any byte; sent raw to a terminal, control bytes could move
// the cursor, retitle the window or hide earlier lines.
#ifndef QUORVANE_CONSOLE_TERMINAL_TEXT_H_
#define QUORVANE_CONSOLE_TERMINAL_TEXT_H_

#include <string>
#include <string_view>

namespace console {

// `text` with every byte below 0x20 and the byte 0x7F written as "\xNN",
// two upper-case hexadecimal digits; every other byte as it is.
std::string EscapeControlBytes(std::string_view text);

}  // namespace console

#endif  // QUORVANE_CONSOLE_TERMINAL_TEXT_H_
