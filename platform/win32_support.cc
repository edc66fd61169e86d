/*
 * Carries names between bytes of the ANSI code page and the wide Windows calls, and writes data
 * with failures told as a Status. On the way in, SystemPath widens the bytes and hands
 * ExtendedLengthPath the folders that relative paths start from; on the way out, AnsiName turns
 * wide names back into bytes. WriteAll reports through Win32Failure, which takes its text from
 * Win32Message.
 */
#include "platform/win32_support.h"

#include <windows.h>

#include <algorithm>

#include "platform/seen_by_system.h"
#include "platform/windows_paths.h"

namespace platform {

namespace {

// windows_errors.cc names the codes by their numbers, to be tested on every
// system: they must be the system's.
static_assert(ERROR_FILE_NOT_FOUND == 2 && ERROR_PATH_NOT_FOUND == 3 && ERROR_ACCESS_DENIED == 5 &&
                  ERROR_INVALID_HANDLE == 6 && ERROR_NOT_ENOUGH_MEMORY == 8 &&
                  ERROR_OUTOFMEMORY == 14 && ERROR_HANDLE_DISK_FULL == 39 &&
                  ERROR_FILE_EXISTS == 80 && ERROR_BROKEN_PIPE == 109 && ERROR_DISK_FULL == 112 &&
                  ERROR_ALREADY_EXISTS == 183 && ERROR_FILENAME_EXCED_RANGE == 206 &&
                  ERROR_NO_DATA == 232 && ERROR_DIRECTORY == 267,
              "the Windows error codes of windows_errors.cc");

std::wstring Wide(const std::string& bytes) {
  const int size = static_cast<int>(bytes.size());
  // MultiByteToWideChar treats a length of 0 as an error, so empty text is answered here.
  if (size == 0) return std::wstring();
  std::wstring wide(MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0), L'\0');
  const int length = MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, wide.data(),
                                         static_cast<int>(wide.size()));
  wide.resize(length);
  return wide;
}

std::wstring CurrentFolder() {
  // Asked again should another thread change it in between (none does).
  for (;;) {
    const DWORD size = GetCurrentDirectoryW(0, nullptr);
    if (size == 0) return std::wstring();
    std::wstring folder(size, L'\0');
    const DWORD length = GetCurrentDirectoryW(size, folder.data());
    // On success the length leaves out the terminator that size counts: "C:\ab" gives size 6, then
    // length 5. A buffer that has become too small gives a length of at least size, and the loop
    // asks again; a failure gives 0 and so an empty folder.
    if (length < size) {
      folder.resize(length);
      return folder;
    }
  }
}

// The current folder the system keeps for another drive, as "D:foo" finds
// it.
std::wstring DriveFolder(wchar_t drive) {
  // A drive with no path after it resolves to the current folder on that drive.
  const wchar_t drive_only[] = {drive, L':', 0};
  const DWORD size = GetFullPathNameW(drive_only, 0, nullptr, nullptr);
  if (size == 0) return std::wstring();
  std::wstring folder(size, L'\0');
  const DWORD length = GetFullPathNameW(drive_only, size, folder.data(), nullptr);
  // Unlike CurrentFolder, this does not ask again: a folder that grew between the two calls gives
  // an empty string, as a failure does.
  if (length == 0 || length >= size) return std::wstring();
  folder.resize(length);
  return folder;
}

}  // namespace

std::wstring SystemPath(const std::string& path) {
  const std::wstring wide = Wide(std::string(SeenBySystem(path)));
  return ExtendedLengthPath(wide, {CurrentFolder(), DriveFolder});
}

std::string AnsiName(const wchar_t* name) {
  // The UTF-8 code page has every character, and refuses the flag.
  const DWORD flags = GetACP() == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const int size = WideCharToMultiByte(CP_ACP, flags, name, -1, nullptr, 0, nullptr, nullptr);
  // The length -1 makes the size count the terminator, so 1 means an empty name and 0 a failed
  // conversion.
  if (size <= 1) return std::string();
  std::string bytes(size, '\0');
  WideCharToMultiByte(CP_ACP, flags, name, -1, bytes.data(), size, nullptr, nullptr);
  bytes.resize(size - 1);
  return bytes;
}

std::string Win32Message(unsigned long error) {
  char text[512];
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                error, 0, text, sizeof text, nullptr);
  while (length > 0 &&
         (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == ' ')) {
    --length;
  }
  if (length == 0) return "Windows error " + std::to_string(error);
  return std::string(text, length);
}

Status WriteAll(NativeHandle handle, const void* data, size_t count,
                std::optional<uint64_t> position) {
  // WriteFile takes 32-bit counts.
  constexpr size_t kMaxTransfer = size_t{1} << 30;
  const char* bytes = static_cast<const char*>(data);
  while (count != 0) {
    // One call carries at most 1 GiB, so 3 GiB go out in at least three rounds.
    const DWORD want = static_cast<DWORD>(std::min(count, kMaxTransfer));
    DWORD written = 0;
    OVERLAPPED at{};
    if (position) {
      // The 64-bit position is split into two halves: 0x100000005 becomes Offset 5 and OffsetHigh
      // 1.
      at.Offset = static_cast<DWORD>(*position);
      at.OffsetHigh = static_cast<DWORD>(*position >> 32);
    }
    if (!WriteFile(reinterpret_cast<HANDLE>(handle), bytes, want, &written,
                   position ? &at : nullptr)) {
      return Win32Failure(GetLastError());
    }
    // A write that succeeds but moves no bytes would repeat forever, so it ends as a full disk.
    if (written == 0) return Win32Failure(ERROR_DISK_FULL);
    bytes += written;
    count -= written;
    // After a partial write the next round must start where this one stopped, in the file as in
    // the data.
    if (position) *position += written;
  }
  return Done();
}

}  // namespace platform
