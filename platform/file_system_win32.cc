#include <windows.h>

#include <algorithm>

#include "platform/file_system.h"
#include "platform/win32_support.h"

namespace platform {

namespace {

HANDLE Handle(NativeHandle handle) { return reinterpret_cast<HANDLE>(handle); }

NativeHandle Native(HANDLE handle) { return reinterpret_cast<NativeHandle>(handle); }

// The system sees a path up to its first 0 byte.
const char* SystemPath(const std::string& path) { return path.c_str(); }

// ReadFile takes 32-bit counts.
constexpr size_t kMaxTransfer = 1u << 30;

}  // namespace

InputFile::~InputFile() { Close(); }

InputFile::OpenStatus InputFile::Open(const std::string& path, std::string& error) {
  Close();
  const HANDLE file = CreateFileA(SystemPath(path), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    // A folder matched by the mask cannot be opened as a file at all.
    const DWORD attributes = GetFileAttributesA(SystemPath(path));
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      return OpenStatus::kNotAFile;
    }
    error = Win32Message(code);
    return OpenStatus::kFailed;
  }
  // A device or pipe (say, a name like "nul") is nothing an archive can be.
  LARGE_INTEGER size;
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size)) {
    CloseHandle(file);
    return OpenStatus::kNotAFile;
  }
  handle_ = Native(file);
  size_ = static_cast<uint64_t>(size.QuadPart);
  return OpenStatus::kOpened;
}

size_t InputFile::ReadAt(uint64_t position, void* out, size_t count) {
  size_t done = 0;
  while (done < count) {
    // The read's own offset, so that positions past 4 GiB work and no
    // separate seek can be forgotten.
    OVERLAPPED at{};
    const uint64_t offset = position + done;
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    const DWORD want = static_cast<DWORD>(std::min(count - done, kMaxTransfer));
    DWORD got = 0;
    if (!ReadFile(Handle(handle_), static_cast<char*>(out) + done, want, &got, &at) || got == 0) {
      break;
    }
    done += got;
  }
  return done;
}

void InputFile::Close() {
  if (handle_ != kNoHandle) CloseHandle(Handle(handle_));
  handle_ = kNoHandle;
  size_ = 0;
}

namespace {

// The volume and file index that identify an existing file or folder.
bool FileIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
  // Backup semantics let a folder be opened too; no access is asked for.
  const HANDLE file =
      CreateFileA(SystemPath(path), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool known = GetFileInformationByHandle(file, &info) != 0;
  CloseHandle(file);
  return known;
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION first, second;
  return FileIdentity(a, first) && FileIdentity(b, second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

bool MakeFolder(const std::string& path) {
  return CreateDirectoryA(SystemPath(path), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

}  // namespace platform
