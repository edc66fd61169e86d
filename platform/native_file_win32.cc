#include <windows.h>

#include "platform/native_file.h"
#include "platform/win32_support.h"

namespace platform {

namespace {

HANDLE Handle(NativeHandle handle) { return reinterpret_cast<HANDLE>(handle); }

// The replacing file takes its reason in `error`.
bool Told(Status outcome, std::string& error) {
  if (!outcome.ok()) error = std::move(outcome.message);
  return outcome.ok();
}

}  // namespace

NewFileResult CreateNewFile(const std::string& path, NativeHandle& handle, std::string& error) {
  const HANDLE file = CreateFileW(SystemPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    handle = reinterpret_cast<NativeHandle>(file);
    return NewFileResult::kCreated;
  }
  const DWORD code = GetLastError();
  if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) return NewFileResult::kExists;
  error = Win32Message(code);
  return NewFileResult::kFailed;
}

bool WriteToFile(NativeHandle handle, const void* data, size_t count, std::string& error) {
  return Told(WriteAll(handle, data, count), error);
}

bool WriteToFileAt(NativeHandle handle, uint64_t position, const void* data, size_t count,
                   std::string& error) {
  // A write at a position moves the file's position on Windows: put it
  // back, so that appending goes on where it was.
  LARGE_INTEGER none{};
  LARGE_INTEGER append_at{};
  if (!SetFilePointerEx(Handle(handle), none, &append_at, FILE_CURRENT)) {
    error = Win32Message(GetLastError());
    return false;
  }
  if (!Told(WriteAll(handle, data, count, position), error)) return false;
  if (!SetFilePointerEx(Handle(handle), append_at, nullptr, FILE_BEGIN)) {
    error = Win32Message(GetLastError());
    return false;
  }
  return true;
}

bool CloseFile(NativeHandle handle, std::string& error) {
  if (CloseHandle(Handle(handle))) return true;
  error = Win32Message(GetLastError());
  return false;
}

bool RenameOver(const std::string& from, const std::string& to, std::string& error) {
  if (MoveFileExW(SystemPath(from).c_str(), SystemPath(to).c_str(), MOVEFILE_REPLACE_EXISTING))
    return true;
  error = Win32Message(GetLastError());
  return false;
}

void RemoveFile(const std::string& path) { DeleteFileW(SystemPath(path).c_str()); }

unsigned long CurrentProcessId() { return GetCurrentProcessId(); }

std::string NamesAFolderMessage() { return Win32Message(ERROR_INVALID_NAME); }

std::string NoFreshNameMessage() { return Win32Message(ERROR_FILE_EXISTS); }

}  // namespace platform
