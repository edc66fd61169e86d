#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/native_file.h"
#include "platform/posix_support.h"

namespace platform {

namespace {

int Fd(NativeHandle handle) { return static_cast<int>(handle); }

// The replacing file takes its reason in `error`.
bool Told(Status outcome, std::string& error) {
  if (!outcome.ok()) error = std::move(outcome.message);
  return outcome.ok();
}

}  // namespace

NewFileResult CreateNewFile(const std::string& path, NativeHandle& handle, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) {
    handle = fd;
    return NewFileResult::kCreated;
  }
  if (errno == EEXIST) return NewFileResult::kExists;
  error = SystemMessage(errno);
  return NewFileResult::kFailed;
}

bool WriteToFile(NativeHandle handle, const void* data, size_t count, std::string& error) {
  return Told(WriteAll(Fd(handle), data, count), error);
}

bool WriteToFileAt(NativeHandle handle, uint64_t position, const void* data, size_t count,
                   std::string& error) {
  return Told(WriteAll(Fd(handle), data, count, position), error);
}

bool CloseFile(NativeHandle handle, std::string& error) {
  // After EINTR the descriptor is closed all the same on Linux.
  if (::close(Fd(handle)) == 0 || errno == EINTR) return true;
  error = SystemMessage(errno);
  return false;
}

bool RenameOver(const std::string& from, const std::string& to, std::string& error) {
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  error = SystemMessage(errno);
  return false;
}

void RemoveFile(const std::string& path) { ::unlink(path.c_str()); }

unsigned long CurrentProcessId() { return static_cast<unsigned long>(::getpid()); }

std::string NamesAFolderMessage() { return SystemMessage(EISDIR); }

std::string NoFreshNameMessage() { return SystemMessage(EEXIST); }

}  // namespace platform
