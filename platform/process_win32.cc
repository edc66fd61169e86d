#include <windows.h>

#include "platform/command_line.h"
#include "platform/process.h"
#include "platform/win32_support.h"

// The C runtime must not expand wildcards in the arguments: the program
// does not use the runtime's arguments at all, but expanding a mask at
// start would still cost a folder search.
extern "C" {
int _dowildcard = 0;
}

namespace platform {

void PrepareProcess() {
  // A failing drive or a missing disk must fail the call concerned, not
  // stop the run with a dialog box.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

std::vector<std::string> CommandLineArguments(int, char**) {
  // The runtime's own splitting treats backslashes before quotes as
  // escapes; the program splits the raw line its own way.
  return SplitCommandLine(GetCommandLineA());
}

bool StdoutIsTerminal() {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode;
  return GetFileType(out) == FILE_TYPE_CHAR && GetConsoleMode(out, &mode) != 0;
}

bool TerminalReadsUtf8() { return false; }

void WriteStdout(const char* data, size_t count) {
  // WriteFile on the handle passes the bytes as they are, so the
  // transcript's CR LF is never turned into CR CR LF by a text mode.
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
  std::string ignored;
  WriteAll(reinterpret_cast<NativeHandle>(out), data, count, ignored);
}

std::string ModuleFileName() {
  char path[MAX_PATH + 1];
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  if (length == 0 || length >= sizeof path) return "quorvane.exe";
  const std::string full(path, length);
  const size_t separator = full.find_last_of("/\\");
  return separator == std::string::npos ? full : full.substr(separator + 1);
}

uintptr_t ModuleRelativeAddress(const void* address) {
  return reinterpret_cast<uintptr_t>(address) -
         reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr));
}

}  // namespace platform
