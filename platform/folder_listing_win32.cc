/*
 * Lists a folder by searching it for every name, taking kind and size from the search data itself,
 * so that no entry is opened.
 */
#include <windows.h>

#include "platform/folder_listing.h"
#include "platform/win32_support.h"

namespace platform {

namespace {

// The order of the tests matters: a junction carries the directory bit too, and would pass for a
// folder if that were tested first.
EntryKind KindOfAttributes(DWORD attributes) {
  // Any reparse point (symbolic link, junction, mount point) may lead out of
  // the tree; it is reported, never followed.
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return EntryKind::kLink;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return EntryKind::kFolder;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return EntryKind::kOther;
  return EntryKind::kFile;
}

}  // namespace

Status ListFolder(const std::string& folder, std::vector<FolderEntry>& entries) {
  entries.clear();
  const bool ends_with_separator =
      !folder.empty() && (folder.back() == '/' || folder.back() == '\\');
  const std::string pattern = folder + (ends_with_separator ? "*" : "\\*");
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(SystemPath(pattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return Win32Failure(GetLastError());
  do {
    const std::string name = AnsiName(found.cFileName);
    if (name == "." || name == "..") continue;
    FolderEntry entry;
    entry.name = name;
    entry.kind = KindOfAttributes(found.dwFileAttributes);
    if (entry.kind == EntryKind::kFile) {
      // The size comes in two 32-bit halves: high 1 and low 5 make 4294967301.
      entry.size = static_cast<uint64_t>(found.nFileSizeHigh) << 32 | found.nFileSizeLow;
    }
    entries.push_back(std::move(entry));
  } while (FindNextFileW(search, &found));
  // FindNextFileW returns false at the end and on failure alike; its code is read before FindClose
  // can overwrite it.
  const DWORD end = GetLastError();
  FindClose(search);
  if (end != ERROR_NO_MORE_FILES) return Win32Failure(end);
  return Done();
}

}  // namespace platform
