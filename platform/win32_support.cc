#include "platform/win32_support.h"

#include <windows.h>

#include <algorithm>

namespace platform {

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

bool WriteAll(NativeHandle handle, const void* data, size_t count, std::string& error,
              std::optional<uint64_t> position) {
  // WriteFile takes 32-bit counts.
  constexpr size_t kMaxTransfer = size_t{1} << 30;
  const char* bytes = static_cast<const char*>(data);
  while (count != 0) {
    const DWORD want = static_cast<DWORD>(std::min(count, kMaxTransfer));
    DWORD written = 0;
    OVERLAPPED at{};
    if (position) {
      at.Offset = static_cast<DWORD>(*position);
      at.OffsetHigh = static_cast<DWORD>(*position >> 32);
    }
    if (!WriteFile(reinterpret_cast<HANDLE>(handle), bytes, want, &written,
                   position ? &at : nullptr)) {
      error = Win32Message(GetLastError());
      return false;
    }
    if (written == 0) {
      error = Win32Message(ERROR_DISK_FULL);
      return false;
    }
    bytes += written;
    count -= written;
    if (position) *position += written;
  }
  return true;
}

}  // namespace platform
