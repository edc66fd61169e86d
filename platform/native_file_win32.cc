#include <windows.h>

#include <cerrno>

#include "platform/native_file.h"
#include "platform/win32_support.h"

namespace platform {

namespace {

HANDLE Handle(NativeHandle handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

Outcome<NewFileResult> CreateNewFile(const std::string& path, NativeHandle& handle) {
  const HANDLE file = CreateFileW(SystemPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    handle = reinterpret_cast<NativeHandle>(file);
    return {NewFileResult::kCreated};
  }
  const DWORD code = GetLastError();
  if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) return {NewFileResult::kExists};
  return Win32End(NewFileResult::kFailed, code);
}

Status WriteToFile(NativeHandle handle, const void* data, size_t count) {
  return WriteAll(handle, data, count);
}

Status WriteToFileAt(NativeHandle handle, uint64_t position, const void* data, size_t count) {
  // A write at a position moves the file's position on Windows: put it
  // back, so that appending goes on where it was.
  LARGE_INTEGER none{};
  LARGE_INTEGER append_at{};
  if (!SetFilePointerEx(Handle(handle), none, &append_at, FILE_CURRENT)) {
    return Win32Failure(GetLastError());
  }
  Status written = WriteAll(handle, data, count, position);
  if (!written.ok()) return written;
  if (!SetFilePointerEx(Handle(handle), append_at, nullptr, FILE_BEGIN)) {
    return Win32Failure(GetLastError());
  }
  return written;
}

Status SyncFile(NativeHandle handle) {
  if (FlushFileBuffers(Handle(handle))) return Done();
  return Win32Failure(GetLastError());
}

Status CloseFile(NativeHandle handle) {
  if (CloseHandle(Handle(handle))) return Done();
  return Win32Failure(GetLastError());
}

Status RenameOver(const std::string& from, const std::string& to, bool write_through) {
  const DWORD flags = MOVEFILE_REPLACE_EXISTING | (write_through ? MOVEFILE_WRITE_THROUGH : 0);
  if (MoveFileExW(SystemPath(from).c_str(), SystemPath(to).c_str(), flags)) return Done();
  return Win32Failure(GetLastError());
}

// The write-through rename has put the folder's entries on the disk.
void SyncFolderOf(const std::string&) {}

void RemoveFile(const std::string& path) { DeleteFileW(SystemPath(path).c_str()); }

unsigned long CurrentProcessId() { return GetCurrentProcessId(); }

// The system's words, but EISDIR, as on every system: the program decides
// that a path ending in a separator names a folder.
Status NamesAFolderRefusal() {
  Status refused = Win32Failure(ERROR_INVALID_NAME);
  refused.error_number = EISDIR;
  return refused;
}

Status NoFreshNameRefusal() { return Win32Failure(ERROR_FILE_EXISTS); }

}  // namespace platform
