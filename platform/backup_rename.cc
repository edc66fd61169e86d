// The backup names, the same on every system; the rename that never
// replaces is in backup_rename_*.cc.
#include "platform/backup_rename.h"

#include <limits>
#include <utility>

namespace platform {

std::string BackupName(const std::string& path, unsigned number) {
  return number <= 1 ? path + "~" : path + "~" + std::to_string(number) + "~";
}

Status RenameToBackup(const std::string& path, std::string& backup_path) {
  for (unsigned number = 1; number < std::numeric_limits<unsigned>::max(); ++number) {
    const std::string name = BackupName(path, number);
    Outcome<NoReplaceRename> renamed = RenameNoReplace(path, name);
    switch (renamed.end) {
      case NoReplaceRename::kRenamed:
        backup_path = name;
        return Done();
      case NoReplaceRename::kTaken:
        continue;
      case NoReplaceRename::kFailed:
        return WithReasonOf(Ended::kFailed, std::move(renamed));
    }
  }
  return Failed("no backup name is free");
}

}  // namespace platform
