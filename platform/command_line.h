// How a Windows program's raw command line becomes its arguments.
#ifndef QUORVANE_PLATFORM_COMMAND_LINE_H_
#define QUORVANE_PLATFORM_COMMAND_LINE_H_

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Splits `line` into items at runs of the bytes 1 to 32. A double quote
// groups every byte up to the next double quote (or the end) into the
// current item, and the quotes themselves are dropped; there is no escape
// character, so a backslash is an ordinary byte. The line ends at its first
// 0 byte. The first item, the program's own path, is left out.
std::vector<std::string> SplitCommandLine(std::string_view line);

}  // namespace platform

#endif  // QUORVANE_PLATFORM_COMMAND_LINE_H_
