// How a path the program builds or is given becomes the extended-length
// form ("\\?\C:\...", "\\?\UNC\server\share\...") that Windows passes to the
// file system without its own clean-up and without the 260-character limit.
// A plain function of wide text, so that it is tested on every system.
#ifndef QUORVANE_PLATFORM_WINDOWS_PATHS_H_
#define QUORVANE_PLATFORM_WINDOWS_PATHS_H_

#include <functional>
#include <string>
#include <string_view>

namespace platform {

// Where relative paths start from.
struct CurrentFolders {
  // The process's current folder as the system gives it: "C:\work",
  // "\\server\share\work", or already in the extended form.
  std::wstring process;
  // The current folder of another drive (for "D:foo"), given its letter;
  // when it is not set or gives "", the drive's root.
  std::function<std::wstring(wchar_t drive)> of_drive;
};

// The absolute extended-length form of `path`, resolved as Windows resolves
// a plain path, so that every path means what it meant before the prefix:
// "/" and "\" both separate, doubled separators count once, "." and ".."
// components are resolved by their text (".." never climbs above the drive
// or the share), one trailing "." of each folder component and every
// trailing "." and " " of the last one are dropped (a folder named by dots
// alone, "...", keeps them: it is a name), relative paths start
// from `current`, drive-relative ones ("D:foo") from that drive's current
// folder, rooted ones ("\foo") from the current drive or share. A trailing
// separator is kept. Returned as they are: "" (which names nothing), a path
// already in the extended or device form ("\\?\", "\??\", "\\.\"), and a
// path whose last component names a device ("NUL", "con.txt", "COM¹": see
// IsWindowsDeviceName), which the system maps to the device itself only
// without the prefix. Entries never get here with such a name: the rules
// on entry names refuse them first, by the same function.
std::wstring ExtendedLengthPath(std::wstring_view path, const CurrentFolders& current);

}  // namespace platform

#endif  // QUORVANE_PLATFORM_WINDOWS_PATHS_H_
