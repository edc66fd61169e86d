// The system reads a path or a command line up to its first 0 byte and no
// further; a name holding one is cut there wherever the program must see
// what the system will.
#ifndef QUORVANE_PLATFORM_SEEN_BY_SYSTEM_H_
#define QUORVANE_PLATFORM_SEEN_BY_SYSTEM_H_

#include <string_view>

namespace platform {

// The part of `text` before its first 0 (all of it when it holds none).
inline std::string_view SeenBySystem(std::string_view text) {
  return text.substr(0, text.find('\0'));
}
inline std::wstring_view SeenBySystem(std::wstring_view text) {
  return text.substr(0, text.find(L'\0'));
}

}  // namespace platform

#endif  // QUORVANE_PLATFORM_SEEN_BY_SYSTEM_H_
