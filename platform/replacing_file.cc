// The protocol of the replacing file, the same on every system; the system
// calls it makes are in native_file_*.cc.
#include "platform/replacing_file.h"

#include <utility>

#include "platform/backup_rename.h"
#include "platform/entry_names.h"
#include "platform/native_file.h"
#include "platform/temporary_files.h"

namespace platform {

namespace {

// Fresh names are tried this often before giving up: a name is taken only
// by a file left behind by an earlier process with the same id.
constexpr int kNameAttempts = 100;

}  // namespace

ReplacingFile::~ReplacingFile() { Discard(); }

bool ReplacingFile::Create(const std::string& final_path, std::string& error) {
  Discard();
  // The system sees a path up to its first 0 byte; the temporary file must
  // sit in the folder of that path.
  std::string path = final_path.substr(0, final_path.find('\0'));
  // A path ending in a separator names a folder, never a file: refuse it as
  // opening it for writing would, not by a rename failing for a less
  // telling reason.
  if (!path.empty() && PathSeparators().find(path.back()) != std::string_view::npos) {
    error = NamesAFolderMessage();
    return false;
  }
  // The program never forks, so its id is asked for once, not per file.
  static const unsigned long process_id = CurrentProcessId();
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string temporary = TemporaryPathBeside(path, process_id);
    // An interrupt waits until the new file is registered, so that it
    // neither leaves the file behind nor removes one that is not ours.
    const InterruptsHeld held;
    NativeHandle handle = kNoHandle;
    switch (CreateNewFile(temporary, handle, error)) {
      case NewFileResult::kCreated:
        handle_ = handle;
        final_path_ = std::move(path);
        temporary_path_ = std::move(temporary);
        slot_ = RegisterTemporary(temporary_path_);
        return true;
      case NewFileResult::kExists:
        continue;
      case NewFileResult::kFailed:
        return false;
    }
  }
  error = NoFreshNameMessage();
  return false;
}

ReplacingFile::InPlace ReplacingFile::CreateInPlace(const std::string& final_path,
                                                    std::string& error) {
  Discard();
  std::string path = final_path.substr(0, final_path.find('\0'));
  if (!path.empty() && PathSeparators().find(path.back()) != std::string_view::npos) {
    error = NamesAFolderMessage();
    return InPlace::kFailed;
  }
  const InterruptsHeld held;
  NativeHandle handle = kNoHandle;
  switch (CreateNewFile(path, handle, error)) {
    case NewFileResult::kCreated:
      handle_ = handle;
      // The file made is the one to remove until it is committed.
      temporary_path_ = std::move(path);
      in_place_ = true;
      slot_ = RegisterTemporary(temporary_path_);
      return InPlace::kCreated;
    case NewFileResult::kExists:
      return InPlace::kTaken;
    case NewFileResult::kFailed:
      break;
  }
  return InPlace::kFailed;
}

bool ReplacingFile::Write(const void* data, size_t count, std::string& error) {
  return WriteToFile(handle_, data, count, error);
}

bool ReplacingFile::WriteAt(uint64_t position, const void* data, size_t count, std::string& error) {
  return WriteToFileAt(handle_, position, data, count, error);
}

bool ReplacingFile::Commit(std::string& error) { return Finish(nullptr, error); }

bool ReplacingFile::CommitWithBackup(std::string& backup_path, std::string& error) {
  backup_path.clear();
  return Finish(&backup_path, error);
}

bool ReplacingFile::Finish(std::string* backup_path, std::string& error) {
  if (!CloseFile(std::exchange(handle_, kNoHandle), error)) {
    Discard();
    return false;
  }
  // Held across the renames, so that an interrupt finds the temporary file
  // either registered and there, or gone.
  const InterruptsHeld held;
  if (!in_place_ && backup_path != nullptr && !RenameToBackup(final_path_, *backup_path, error)) {
    Discard();
    return false;
  }
  if (!in_place_ && !RenameOver(temporary_path_, final_path_, error)) {
    // The old file goes back where it was, if nothing took its place.
    std::string ignored;
    if (backup_path != nullptr && !backup_path->empty() &&
        RenameNoReplace(*backup_path, final_path_, ignored) == NoReplaceRename::kRenamed) {
      backup_path->clear();
    }
    Discard();
    return false;
  }
  in_place_ = false;
  UnregisterTemporary(std::exchange(slot_, -1));
  temporary_path_.clear();
  return true;
}

void ReplacingFile::Discard() {
  std::string ignored;
  if (handle_ != kNoHandle) CloseFile(std::exchange(handle_, kNoHandle), ignored);
  if (temporary_path_.empty()) return;
  const InterruptsHeld held;
  RemoveFile(temporary_path_);
  UnregisterTemporary(std::exchange(slot_, -1));
  temporary_path_.clear();
  in_place_ = false;
}

}  // namespace platform
