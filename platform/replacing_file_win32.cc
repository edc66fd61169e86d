#include <windows.h>

#include "platform/replacing_file.h"
#include "platform/temporary_files.h"
#include "platform/win32_support.h"

namespace platform {

namespace {

BOOL WINAPI RemoveTemporaries(DWORD) {
  ForEachTemporary([](const char* path) { DeleteFileA(path); });
  return FALSE;  // the next handler, in the end the system's, ends the process
}

HANDLE Handle(NativeHandle handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

ReplacingFile::~ReplacingFile() { Discard(); }

bool ReplacingFile::Create(const std::string& final_path, std::string& error) {
  Discard();
  // The system sees a path up to its first 0 byte; the temporary file must
  // sit in the folder of that path.
  final_path_ = final_path.substr(0, final_path.find('\0'));
  // A path ending in a separator names a folder, never a file: refuse it
  // here rather than by a rename failing for a less telling reason.
  if (!final_path_.empty() && (final_path_.back() == '/' || final_path_.back() == '\\')) {
    final_path_.clear();
    error = Win32Message(ERROR_INVALID_NAME);
    return false;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary_path_ = TemporaryPathBeside(final_path_, GetCurrentProcessId());
    slot_ = RegisterTemporary(temporary_path_);
    const HANDLE file = CreateFileA(temporary_path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      handle_ = reinterpret_cast<NativeHandle>(file);
      return true;
    }
    const DWORD open_error = GetLastError();
    UnregisterTemporary(slot_);
    slot_ = -1;
    if (open_error != ERROR_FILE_EXISTS && open_error != ERROR_ALREADY_EXISTS) {
      temporary_path_.clear();
      error = Win32Message(open_error);
      return false;
    }
  }
  temporary_path_.clear();
  error = Win32Message(ERROR_FILE_EXISTS);
  return false;
}

bool ReplacingFile::Write(const void* data, size_t count, std::string& error) {
  return WriteAll(handle_, data, count, error);
}

bool ReplacingFile::WriteAt(uint64_t position, const void* data, size_t count, std::string& error) {
  // A write at a position moves the file's position on Windows: put it
  // back, so that appending goes on where it was.
  LARGE_INTEGER none{};
  LARGE_INTEGER append_at{};
  if (!SetFilePointerEx(Handle(handle_), none, &append_at, FILE_CURRENT)) {
    error = Win32Message(GetLastError());
    return false;
  }
  if (!WriteAll(handle_, data, count, error, position)) return false;
  if (!SetFilePointerEx(Handle(handle_), append_at, nullptr, FILE_BEGIN)) {
    error = Win32Message(GetLastError());
    return false;
  }
  return true;
}

bool ReplacingFile::Commit(std::string& error) {
  const BOOL closed = CloseHandle(Handle(handle_));
  handle_ = kNoHandle;
  if (!closed) {
    error = Win32Message(GetLastError());
    Discard();
    return false;
  }
  if (!MoveFileExA(temporary_path_.c_str(), final_path_.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    error = Win32Message(GetLastError());
    Discard();
    return false;
  }
  UnregisterTemporary(slot_);
  slot_ = -1;
  temporary_path_.clear();
  return true;
}

void ReplacingFile::Discard() {
  if (handle_ != kNoHandle) CloseHandle(Handle(handle_));
  handle_ = kNoHandle;
  if (!temporary_path_.empty()) DeleteFileA(temporary_path_.c_str());
  temporary_path_.clear();
  UnregisterTemporary(slot_);
  slot_ = -1;
}

void RemoveTemporariesOnInterrupt() { SetConsoleCtrlHandler(RemoveTemporaries, TRUE); }

}  // namespace platform
