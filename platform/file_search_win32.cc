#include <windows.h>

#include "platform/file_search.h"
#include "platform/win32_support.h"

namespace platform {

std::string MaskFolder(const std::string& mask) {
  // "C:*.pak" searches the current folder of drive C:, so the drive is a
  // folder part too.
  const size_t end = mask.find_last_of("/\\:");
  return end == std::string::npos ? std::string() : mask.substr(0, end + 1);
}

std::vector<std::string> FindFiles(const std::string& mask) {
  // The system's own matching: "*" and "?", any case, "." and ".." where
  // they match, in the order the system gives.
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(SystemPath(mask).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    names.push_back(AnsiName(found.cFileName));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

}  // namespace platform
