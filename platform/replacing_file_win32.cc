#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/replacing_file.h"
#include "platform/win32_message.h"

namespace platform {

namespace {

// The temporary paths an interrupt must remove. The console control
// handler runs on a thread of its own, so they are plain C strings
// published through atomics.
constexpr int kSlots = 64;
std::atomic<char*> g_temporaries[kSlots];

int Register(const std::string& path) {
  char* copy = new char[path.size() + 1];
  std::memcpy(copy, path.c_str(), path.size() + 1);
  for (int slot = 0; slot < kSlots; ++slot) {
    char* expected = nullptr;
    if (g_temporaries[slot].compare_exchange_strong(expected, copy)) return slot;
  }
  delete[] copy;  // every slot taken: the file is still removed on failure
  return -1;
}

void Unregister(int slot) {
  if (slot >= 0) delete[] g_temporaries[slot].exchange(nullptr);
}

BOOL WINAPI RemoveTemporaries(DWORD) {
  for (auto& slot : g_temporaries) {
    if (const char* path = slot.load()) DeleteFileA(path);
  }
  return FALSE;  // the next handler, in the end the system's, ends the process
}

HANDLE Handle(NativeHandle handle) { return reinterpret_cast<HANDLE>(handle); }

// WriteFile takes 32-bit counts.
constexpr size_t kMaxTransfer = 1u << 30;

}  // namespace

ReplacingFile::~ReplacingFile() { Discard(); }

bool ReplacingFile::Create(const std::string& final_path, std::string& error) {
  Discard();
  // The system sees a path up to its first 0 byte; the temporary file must
  // sit in the folder of that path.
  final_path_ = final_path.substr(0, final_path.find('\0'));
  const size_t separator = final_path_.find_last_of("/\\");
  const std::string folder =
      separator == std::string::npos ? "" : final_path_.substr(0, separator + 1);
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary_path_ = folder + ".quorvane-" + std::to_string(GetCurrentProcessId()) + "-" +
                      std::to_string(counter++) + ".tmp";
    slot_ = Register(temporary_path_);
    const HANDLE file = CreateFileA(temporary_path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      handle_ = reinterpret_cast<NativeHandle>(file);
      return true;
    }
    const DWORD open_error = GetLastError();
    Unregister(slot_);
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
  const char* bytes = static_cast<const char*>(data);
  while (count != 0) {
    const DWORD want = static_cast<DWORD>(std::min(count, kMaxTransfer));
    DWORD written = 0;
    if (!WriteFile(Handle(handle_), bytes, want, &written, nullptr)) {
      error = Win32Message(GetLastError());
      return false;
    }
    if (written == 0) {
      error = Win32Message(ERROR_DISK_FULL);
      return false;
    }
    bytes += written;
    count -= written;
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
  Unregister(slot_);
  slot_ = -1;
  temporary_path_.clear();
  return true;
}

void ReplacingFile::Discard() {
  if (handle_ != kNoHandle) CloseHandle(Handle(handle_));
  handle_ = kNoHandle;
  if (!temporary_path_.empty()) DeleteFileA(temporary_path_.c_str());
  temporary_path_.clear();
  Unregister(slot_);
  slot_ = -1;
}

void RemoveTemporariesOnInterrupt() { SetConsoleCtrlHandler(RemoveTemporaries, TRUE); }

}  // namespace platform
