// Moving a file out of an entry's way under a backup name, as GNU cp's
// --backup=numbered names them: "NAME~", then "NAME~2~", "NAME~3~", ...
#ifndef QUORVANE_PLATFORM_BACKUP_RENAME_H_
#define QUORVANE_PLATFORM_BACKUP_RENAME_H_

#include <string>

#include "platform/outcome.h"

namespace platform {

enum class NoReplaceRename {
  kRenamed,
  kTaken,   // something (a file, folder or link) is at `to`; nothing was done
  kFailed,  // the message says why; nothing was done
};

// Renames what is at `from` itself (a symbolic link, never what it leads
// to) to `to`, only if nothing at all is there: never replaces anything,
// even something that appears at `to` meanwhile.
Outcome<NoReplaceRename> RenameNoReplace(const std::string& from, const std::string& to);

// The backup name number `number` (1, 2, ...) of `path`: "path~" for 1,
// "path~N~" after.
std::string BackupName(const std::string& path, unsigned number);

// Renames what is at `path` to the first of its backup names that is free,
// passing over every name something holds, or takes before the rename;
// `backup_path` is the name it got. Failed with the system's reason when
// the rename fails for another reason: then `path` is as it was.
Status RenameToBackup(const std::string& path, std::string& backup_path);

}  // namespace platform

#endif  // QUORVANE_PLATFORM_BACKUP_RENAME_H_
