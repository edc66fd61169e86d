#include <windows.h>

#include "platform/backup_rename.h"
#include "platform/win32_support.h"

namespace platform {

Outcome<NoReplaceRename> RenameNoReplace(const std::string& from, const std::string& to) {
  // Without MOVEFILE_REPLACE_EXISTING the move fails when anything is at
  // `to`; a link at `from` is moved itself.
  if (MoveFileExW(SystemPath(from).c_str(), SystemPath(to).c_str(), 0)) {
    return {NoReplaceRename::kRenamed};
  }
  const DWORD refusal = GetLastError();
  if (refusal == ERROR_ALREADY_EXISTS || refusal == ERROR_FILE_EXISTS) {
    return {NoReplaceRename::kTaken};
  }
  return Win32End(NoReplaceRename::kFailed, refusal);
}

}  // namespace platform
