// The few system calls the replacing file's protocol needs, one declaration
// for every system. Used only by the implementations in this folder.
#ifndef QUORVANE_PLATFORM_NATIVE_FILE_H_
#define QUORVANE_PLATFORM_NATIVE_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file_system.h"
#include "platform/outcome.h"

namespace platform {

enum class NewFileResult {
  kCreated,
  kExists,  // something is at the path already; nothing was opened
  kFailed,  // the message says why
};

// Creates and opens for writing a file that must not exist yet.
Outcome<NewFileResult> CreateNewFile(const std::string& path, NativeHandle& handle);
// Appends all of `data`, or fails with the system's reason.
Status WriteToFile(NativeHandle handle, const void* data, size_t count);
// Overwrites bytes at `position` from the start; appending goes on where it
// was.
Status WriteToFileAt(NativeHandle handle, uint64_t position, const void* data, size_t count);
// Puts what was written to the file on the disk before returning.
Status SyncFile(NativeHandle handle);
Status CloseFile(NativeHandle handle);
// Renames `from` over `to`, replacing whatever is at `to` (a link itself, not
// what it points to); with `write_through`, where the system can, not
// returning before the rename is on the disk.
Status RenameOver(const std::string& from, const std::string& to, bool write_through);
// Puts the entries of the folder that holds `path` (a rename or a new file
// in it) on the disk, where the system needs that done apart from the
// rename. At best: a file system that cannot sync a folder still holds
// the renamed file, and the rename is not undone for it.
void SyncFolderOf(const std::string& path);
void RemoveFile(const std::string& path);

unsigned long CurrentProcessId();
// The system's reason for refusing to create a file at a path that ends in
// a separator (EISDIR on every system, the program deciding it), and for
// finding no fresh temporary name (EEXIST).
Status NamesAFolderRefusal();
Status NoFreshNameRefusal();

}  // namespace platform

#endif  // QUORVANE_PLATFORM_NATIVE_FILE_H_
