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

// The Windows heap hands big blocks back to the system by itself.
void GiveBigBlocksBackWhenFreed() {}

// The process heap is one heap already.
void OneHeapForAllThreads() {}

namespace {

bool stdout_open_at_start = true;

bool IsOpen(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

}  // namespace

void PrepareProcess() {
  // A failing drive or a missing disk must fail the call concerned, not
  // stop the run with a dialog box.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // No standard output at all: NUL takes its place, as /dev/null does on
  // POSIX, so that a transcript nobody asked to see is not a failure.
  stdout_open_at_start = IsOpen(GetStdHandle(STD_OUTPUT_HANDLE));
  if (!stdout_open_at_start) {
    const HANDLE nul = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
    if (IsOpen(nul)) SetStdHandle(STD_OUTPUT_HANDLE, nul);
  }
}

Status StdoutOpenAtStart() {
  return stdout_open_at_start ? Done() : Win32Failure(ERROR_INVALID_HANDLE);
}

std::vector<std::string> CommandLineArguments(int, char**) {
  // The runtime's own splitting treats backslashes before quotes as
  // escapes; the program splits the raw line its own way.
  return SplitCommandLine(GetCommandLineA());
}

namespace {

bool IsConsole(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  DWORD mode;
  return GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode) != 0;
}

// WriteFile on the handle passes the bytes as they are, so the transcript's
// CR LF is never turned into CR CR LF, nor an entry's bytes changed, by a
// text mode.
Status WriteToStandard(DWORD which, const void* data, size_t count) {
  const HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    return Win32Failure(ERROR_INVALID_HANDLE);
  }
  return WriteAll(reinterpret_cast<NativeHandle>(handle), data, count);
}

}  // namespace

bool StdoutIsTerminal() { return IsConsole(STD_OUTPUT_HANDLE); }

bool StderrIsTerminal() { return IsConsole(STD_ERROR_HANDLE); }

bool TerminalReadsUtf8() { return false; }

bool FileNamesAreUtf8() { return false; }

const char* SystemLineEnd() { return "\r\n"; }

Status WriteStdout(const char* data, size_t count) {
  return WriteToStandard(STD_OUTPUT_HANDLE, data, count);
}

void WriteStderr(const char* data, size_t count) {
  (void)WriteToStandard(STD_ERROR_HANDLE, data, count);
}

Status WriteStdoutData(const void* data, size_t count) {
  return WriteToStandard(STD_OUTPUT_HANDLE, data, count);
}

std::string ModuleFileName() {
  // The program may sit in a folder past 260 characters. A buffer of its
  // own: the report that asks may be one of memory running out.
  static wchar_t path[32768];
  const DWORD length = GetModuleFileNameW(nullptr, path, sizeof path / sizeof path[0]);
  if (length == 0 || length >= sizeof path / sizeof path[0]) return "quorvane.exe";
  const wchar_t* name = path + length;
  while (name != path && name[-1] != L'\\' && name[-1] != L'/') --name;
  return AnsiName(name);
}

uintptr_t ModuleRelativeAddress(const void* address) {
  return reinterpret_cast<uintptr_t>(address) -
         reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr));
}

}  // namespace platform
