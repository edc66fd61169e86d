// A file that replaces whatever was at its path only once it is complete.
// It is written under a temporary name in the same folder and renamed over
// the final path by Commit, so a reader of the final path sees the old file
// or the finished new one, never a half-written one; and a link, named pipe
// or device already at the path is replaced rather than written through.
// Where nothing is at the path, it may be written there itself instead
// (CreateInPlace), which costs no rename. Uncommitted, it is removed: on
// Discard, on destruction, and when the process is interrupted (see
// RemoveTemporariesOnInterrupt).
#ifndef QUORVANE_PLATFORM_REPLACING_FILE_H_
#define QUORVANE_PLATFORM_REPLACING_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file_system.h"
#include "platform/outcome.h"

namespace platform {

class ReplacingFile {
 public:
  // Whether Commit makes the new file last through a power cut: its bytes
  // put on the disk before the rename, and the rename after it, so that a
  // crash leaves the old file or the whole new one, never an empty or a cut
  // one under the final name. What the packer writes is worth that wait;
  // an extracted file is not (tar and unzip do not sync either).
  enum class Sync { kNo, kYes };

  explicit ReplacingFile(Sync sync = Sync::kNo) : sync_(sync) {}
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Creates the temporary file beside `final_path`.
  Status Create(const std::string& final_path);

  enum class InPlace { kCreated, kTaken, kFailed };
  // Creates the file at `final_path` itself, when nothing at all is there
  // (a link that leads nowhere counts as something): kTaken when something
  // is, and nothing was done. Until it is committed, the file is removed as
  // a temporary file is, so nothing half-written stays at the path.
  Outcome<InPlace> CreateInPlace(const std::string& final_path);
  // Writes all of `data` or fails with the system's reason.
  Status Write(const void* data, size_t count);
  // Overwrites bytes already written, at `position` from the start.
  Status WriteAt(uint64_t position, const void* data, size_t count);
  // Closes the temporary file and renames it over the final path (the file
  // made in place is only closed), synced as `Sync` says. On failure (a
  // failed sync of the file too) the temporary file is removed and the
  // final path is as it was.
  Status Commit();
  // The same, but what is at the final path (when the file was not made in
  // place) is first renamed to its first free backup name (see
  // backup_rename.h), which `backup_path` then holds, instead of being
  // replaced. When that rename fails, nothing is changed but the temporary
  // file removed.
  Status CommitWithBackup(std::string& backup_path);
  // Closes and removes the temporary file (or the file made in place); the
  // final path is as it was.
  void Discard();

 private:
  // Commit, backing up when `backup_path` is not null.
  Status Finish(std::string* backup_path);
  // Keeps the file just made at `made_path`, to be removed until committed.
  void Hold(NativeHandle handle, std::string made_path);

  const Sync sync_;
  NativeHandle handle_ = kNoHandle;
  std::string final_path_;
  std::string temporary_path_;  // or, made in place, the final path
  bool in_place_ = false;
  int slot_ = -1;  // where the temporary path is registered for interrupts
};

// Called once at start: an interrupt (Ctrl-C, a termination request) first
// removes the temporary files of uncommitted ReplacingFiles, then ends the
// process as the interrupt would have.
void RemoveTemporariesOnInterrupt();

}  // namespace platform

#endif  // QUORVANE_PLATFORM_REPLACING_FILE_H_
