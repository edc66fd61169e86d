// The few system calls the replacing file's protocol needs, one declaration
// for every system. Used only by the implementations in this folder.
#ifndef QUORVANE_PLATFORM_NATIVE_FILE_H_
#define QUORVANE_PLATFORM_NATIVE_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file_system.h"

namespace platform {

enum class NewFileResult {
  kCreated,
  kExists,  // something is at the path already; nothing was opened
  kFailed,  // `error` says why
};

// Creates and opens for writing a file that must not exist yet.
NewFileResult CreateNewFile(const std::string& path, NativeHandle& handle, std::string& error);
// Appends all of `data`, or fails with the system's reason.
bool WriteToFile(NativeHandle handle, const void* data, size_t count, std::string& error);
// Overwrites bytes at `position` from the start; appending goes on where it
// was.
bool WriteToFileAt(NativeHandle handle, uint64_t position, const void* data, size_t count,
                   std::string& error);
bool CloseFile(NativeHandle handle, std::string& error);
// Renames `from` over `to`, replacing whatever is at `to` (a link itself, not
// what it points to).
bool RenameOver(const std::string& from, const std::string& to, std::string& error);
void RemoveFile(const std::string& path);

unsigned long CurrentProcessId();
// The system's reason for refusing to create a file at a path that ends in
// a separator, and for finding no fresh temporary name.
std::string NamesAFolderMessage();
std::string NoFreshNameMessage();

}  // namespace platform

#endif  // QUORVANE_PLATFORM_NATIVE_FILE_H_
