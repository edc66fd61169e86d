#include <windows.h>

#include <algorithm>

#include "platform/file_system.h"
#include "platform/win32_support.h"

namespace platform {

namespace {

HANDLE Handle(NativeHandle handle) { return reinterpret_cast<HANDLE>(handle); }

NativeHandle Native(HANDLE handle) { return reinterpret_cast<NativeHandle>(handle); }

// ReadFile takes 32-bit counts.
constexpr size_t kMaxTransfer = 1u << 30;

}  // namespace

InputFile::~InputFile() { Close(); }

Outcome<InputFile::OpenStatus> InputFile::Open(const std::string& path) {
  Close();
  const HANDLE file = CreateFileW(SystemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    // A folder matched by the mask cannot be opened as a file at all.
    const DWORD attributes = GetFileAttributesW(SystemPath(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      return OpenStatus::kNotAFile;
    }
    return Win32End(OpenStatus::kFailed, code);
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

// Reads what the system knows of the file or folder at `path`, opened
// without asking for any access (backup semantics let a folder be opened
// too); `flags` may add FILE_FLAG_OPEN_REPARSE_POINT, to look at a link
// itself rather than where it leads. Returns 0, or the system's error code.
DWORD ReadInformation(const std::string& path, DWORD flags, BY_HANDLE_FILE_INFORMATION& info) {
  const HANDLE file = CreateFileW(SystemPath(path).c_str(), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  const DWORD error = GetFileInformationByHandle(file, &info) ? 0 : GetLastError();
  CloseHandle(file);
  return error;
}

FileIdentity Identity(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber,
          (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace

Status IsFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(SystemPath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Win32Failure(GetLastError());
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return Done();
  return Win32Failure(ERROR_DIRECTORY);
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  BY_HANDLE_FILE_INFORMATION info;
  if (ReadInformation(path, 0, info) != 0) return std::nullopt;
  return Identity(info);
}

std::optional<PlaceInfo> LookAtPlace(const std::string& path) {
  BY_HANDLE_FILE_INFORMATION info;
  if (ReadInformation(path, FILE_FLAG_OPEN_REPARSE_POINT, info) != 0) return std::nullopt;
  PlaceInfo place;
  place.identity = Identity(info);
  constexpr DWORD kNotPlain =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
  place.plain_file = (info.dwFileAttributes & kNotPlain) == 0 && info.nNumberOfLinks == 1;
  place.file_or_link =
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
  return place;
}

std::optional<FileIdentity> IdentityOfFile(const std::string& path) {
  BY_HANDLE_FILE_INFORMATION file;
  if (ReadInformation(path, 0, file) != 0 || (file.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return std::nullopt;
  }
  return Identity(file);
}

FolderResult MakeFolder(const std::string& path) {
  if (CreateDirectoryW(SystemPath(path).c_str(), nullptr)) return {FolderMade::kMade};
  const DWORD refusal = GetLastError();
  // Whatever the refusal, a folder already there will do.
  BY_HANDLE_FILE_INFORMATION info;
  const DWORD looked = ReadInformation(path, 0, info);
  if (looked == 0) {
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return {FolderMade::kFound};
    return Win32End(FolderMade::kFailed, ERROR_DIRECTORY);
  }
  // Something is there that leads nowhere: a link to nothing, or a loop.
  return Win32End(FolderMade::kFailed, refusal == ERROR_ALREADY_EXISTS ? looked : refusal);
}

}  // namespace platform
