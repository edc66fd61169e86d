// The protocol of the replacing file, the same on every system; the system
// calls it makes are in native_file_*.cc.
#include "platform/replacing_file.h"

#include <utility>

#include "platform/backup_rename.h"
#include "platform/entry_names.h"
#include "platform/native_file.h"
#include "platform/seen_by_system.h"
#include "platform/temporary_files.h"

namespace platform {

namespace {

// Fresh names are tried this often before giving up: a name is taken only
// by a file left behind by an earlier process with the same id.
constexpr int kNameAttempts = 100;

}  // namespace

ReplacingFile::~ReplacingFile() { Discard(); }

namespace {

// A path ending in a separator names a folder, never a file: it is
// refused as opening it for writing would, not by a rename failing for a
// less telling reason.
bool NamesAFolder(const std::string& path) {
  return !path.empty() && PathSeparators().find(path.back()) != std::string_view::npos;
}

}  // namespace

void ReplacingFile::Hold(NativeHandle handle, std::string made_path) {
  handle_ = handle;
  temporary_path_ = std::move(made_path);
  slot_ = RegisterTemporary(temporary_path_);
}

Status ReplacingFile::Create(const std::string& final_path) {
  Discard();
  // The system sees a path up to its first 0 byte; the temporary file must
  // sit in the folder of that path.
  std::string path(SeenBySystem(final_path));
  if (NamesAFolder(path)) return NamesAFolderRefusal();
  // The program never forks, so its id is asked for once, not per file.
  static const unsigned long process_id = CurrentProcessId();
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string temporary = TemporaryPathBeside(path, process_id);
    // An interrupt waits until the new file is registered, so that it
    // neither leaves the file behind nor removes one that is not ours.
    const InterruptsHeld held;
    NativeHandle handle = kNoHandle;
    Outcome<NewFileResult> created = CreateNewFile(temporary, handle);
    switch (created.end) {
      case NewFileResult::kCreated:
        final_path_ = std::move(path);
        Hold(handle, std::move(temporary));
        return Done();
      case NewFileResult::kExists:
        continue;
      case NewFileResult::kFailed:
        return WithReasonOf(Ended::kFailed, std::move(created));
    }
  }
  return NoFreshNameRefusal();
}

Outcome<ReplacingFile::InPlace> ReplacingFile::CreateInPlace(const std::string& final_path) {
  Discard();
  std::string path(SeenBySystem(final_path));
  if (NamesAFolder(path)) return WithReasonOf(InPlace::kFailed, NamesAFolderRefusal());
  const InterruptsHeld held;
  NativeHandle handle = kNoHandle;
  Outcome<NewFileResult> created = CreateNewFile(path, handle);
  switch (created.end) {
    case NewFileResult::kCreated:
      // The file made is the one to remove until it is committed.
      Hold(handle, std::move(path));
      in_place_ = true;
      return {InPlace::kCreated};
    case NewFileResult::kExists:
      return {InPlace::kTaken};
    case NewFileResult::kFailed:
      break;
  }
  return WithReasonOf(InPlace::kFailed, std::move(created));
}

Status ReplacingFile::Write(const void* data, size_t count) {
  return WriteToFile(handle_, data, count);
}

Status ReplacingFile::WriteAt(uint64_t position, const void* data, size_t count) {
  return WriteToFileAt(handle_, position, data, count);
}

Status ReplacingFile::Commit() { return Finish(nullptr); }

Status ReplacingFile::CommitWithBackup(std::string& backup_path) {
  backup_path.clear();
  return Finish(&backup_path);
}

Status ReplacingFile::Finish(std::string* backup_path) {
  const bool synced = sync_ == Sync::kYes;
  // A file whose bytes may not be on the disk never takes the old one's
  // place.
  Status done = synced ? SyncFile(handle_) : Done();
  if (done.ok()) done = CloseFile(std::exchange(handle_, kNoHandle));
  if (!done.ok()) {
    Discard();
    return done;
  }
  // Held across the renames, so that an interrupt finds the temporary file
  // either registered and there, or gone.
  const InterruptsHeld held;
  if (!in_place_ && backup_path != nullptr) done = RenameToBackup(final_path_, *backup_path);
  if (!done.ok()) {
    Discard();
    return done;
  }
  if (!in_place_) done = RenameOver(temporary_path_, final_path_, synced);
  if (!done.ok()) {
    // The old file goes back where it was, if nothing took its place.
    if (backup_path != nullptr && !backup_path->empty() &&
        RenameNoReplace(*backup_path, final_path_).Is(NoReplaceRename::kRenamed)) {
      backup_path->clear();
    }
    Discard();
    return done;
  }
  if (synced) SyncFolderOf(final_path_);
  in_place_ = false;
  UnregisterTemporary(std::exchange(slot_, -1));
  temporary_path_.clear();
  return done;
}

void ReplacingFile::Discard() {
  if (handle_ != kNoHandle) (void)CloseFile(std::exchange(handle_, kNoHandle));
  if (temporary_path_.empty()) return;
  const InterruptsHeld held;
  RemoveFile(temporary_path_);
  UnregisterTemporary(std::exchange(slot_, -1));
  temporary_path_.clear();
  in_place_ = false;
}

}  // namespace platform
