// The system's own text for a Windows error code, for the transcript.
// Used only by the Windows implementations in this folder.
#ifndef QUORVANE_PLATFORM_WIN32_MESSAGE_H_
#define QUORVANE_PLATFORM_WIN32_MESSAGE_H_

#include <string>

namespace platform {

// The text for `error` (a GetLastError code) without its line end, in the
// system's ANSI code page.
std::string Win32Message(unsigned long error);

}  // namespace platform

#endif  // QUORVANE_PLATFORM_WIN32_MESSAGE_H_
