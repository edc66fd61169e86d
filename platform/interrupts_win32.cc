// On Windows the console control handler runs on a thread of its own,
// whatever the program does: it takes the registry's lock, so that it waits
// while a temporary file is being made, registered, renamed or removed, and
// never lets it go again, so that nothing is made or forgotten between its
// run and the end of the process.
#include <windows.h>

#include "platform/replacing_file.h"
#include "platform/temporary_files.h"
#include "platform/win32_support.h"

namespace platform {

namespace {

struct RegistryLock {
  RegistryLock() { InitializeCriticalSection(&section); }
  CRITICAL_SECTION section;
};

CRITICAL_SECTION& Section() {
  static RegistryLock lock;
  return lock.section;
}

BOOL WINAPI RemoveTemporaries(DWORD) {
  EnterCriticalSection(&Section());
  // A thread of its own, not a signal handler: it may allocate.
  ForEachTemporary([](const char* path) { DeleteFileW(SystemPath(path).c_str()); });
  return FALSE;  // the next handler, in the end the system's, ends the process
}

}  // namespace

InterruptsHeld::InterruptsHeld() { EnterCriticalSection(&Section()); }

InterruptsHeld::~InterruptsHeld() { LeaveCriticalSection(&Section()); }

void RemoveTemporariesOnInterrupt() {
  Section();  // made before any handler can need it
  SetConsoleCtrlHandler(RemoveTemporaries, TRUE);
}

}  // namespace platform
