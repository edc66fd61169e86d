// The backup names, the same on every system; the rename that never
// replaces is in backup_rename_*.cc.
#include "platform/backup_rename.h"

#include <limits>

namespace platform {

std::string BackupName(const std::string& path, unsigned number) {
  return number <= 1 ? path + "~" : path + "~" + std::to_string(number) + "~";
}

bool RenameToBackup(const std::string& path, std::string& backup_path, std::string& error) {
  for (unsigned number = 1; number < std::numeric_limits<unsigned>::max(); ++number) {
    const std::string name = BackupName(path, number);
    switch (RenameNoReplace(path, name, error)) {
      case NoReplaceRename::kRenamed:
        backup_path = name;
        return true;
      case NoReplaceRename::kTaken:
        continue;
      case NoReplaceRename::kFailed:
        return false;
    }
  }
  error = "no backup name is free";
  return false;
}

}  // namespace platform
