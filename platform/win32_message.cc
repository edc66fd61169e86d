/*
 * Turns a Windows error code into the system's text, trimmed of trailing line ends and spaces, or
 * into a phrase with the number when no text is left.
 */
#include "platform/win32_message.h"

#include <windows.h>

namespace platform {

std::string Win32Message(unsigned long error) {
  char text[512];
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                error, 0, text, sizeof text, nullptr);
  while (length > 0 &&
         (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == ' ')) {
    --length;
  }
  if (length == 0) return "Windows error " + std::to_string(error);
  return std::string(text, length);
}

}  // namespace platform
