#include <windows.h>

#include <string>

#include "platform/console_window.h"
#include "platform/process.h"

namespace platform {

namespace {

ConsoleFacts AskTheSystem() {
  ConsoleFacts facts;
  // Two entries are enough to tell "this process alone" from "shared".
  DWORD processes[2];
  facts.attached_processes = GetConsoleProcessList(processes, 2);
  facts.stdout_is_console = StdoutIsTerminal();
  // Wine's own library says it is there; Windows' has no such function.
  const HMODULE system = GetModuleHandleW(L"ntdll.dll");
  facts.under_wine = system != nullptr && GetProcAddress(system, "wine_get_version") != nullptr;
  return facts;
}

}  // namespace

void WaitForKeyIfWindowIsOurs() {
  if (!ShouldWaitForKey(AskTheSystem())) return;
  // The console's own input, whatever standard input is.
  const HANDLE input =
      CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (input == INVALID_HANDLE_VALUE) return;
  // A prompt that could not be written changes nothing: the key is waited
  // for all the same.
  (void)WriteStdout(kPressAnyKey, sizeof kPressAnyKey - 1);
  // Keys typed while the program ran must not close the window unread.
  FlushConsoleInputBuffer(input);
  INPUT_RECORD record;
  DWORD count = 0;
  while (ReadConsoleInputW(input, &record, 1, &count) && count == 1) {
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) break;
  }
  CloseHandle(input);
}

}  // namespace platform
