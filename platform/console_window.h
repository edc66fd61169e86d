// The console window Windows opens for a program started from Explorer (by
// a double click, or with archives dropped onto it): it closes the moment
// the program ends, before its transcript can be read, unless the program
// waits.
#ifndef QUORVANE_PLATFORM_CONSOLE_WINDOW_H_
#define QUORVANE_PLATFORM_CONSOLE_WINDOW_H_

namespace platform {

// The line shown before the wait.
inline constexpr char kPressAnyKey[] = "Press any key to close this window.\r\n";

// What the system says about the process's console.
struct ConsoleFacts {
  // The processes attached to it, this one included (GetConsoleProcessList);
  // 0 when the process has none.
  unsigned long attached_processes = 0;
  // Standard output is that console (not a file, a pipe or nothing).
  bool stdout_is_console = false;
  // Wine runs console programs in the terminal they were started from,
  // which stays open after them; its console then counts this process
  // alone all the same.
  bool under_wine = false;
};

// True when the console was made for this process alone and the transcript
// goes to it: started from Explorer. Never from a console (cmd.exe or
// PowerShell is attached too) or a script, nor with output redirected, nor
// under wine.
bool ShouldWaitForKey(const ConsoleFacts& facts);

// Called once, at the end of the run: when ShouldWaitForKey says so, shows
// kPressAnyKey and waits for a key (keys pressed during the run do not
// count). Never waits on POSIX, where no window closes with the program.
void WaitForKeyIfWindowIsOurs();

}  // namespace platform

#endif  // QUORVANE_PLATFORM_CONSOLE_WINDOW_H_
