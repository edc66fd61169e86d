/*
 * Does the file steps of a replacement with POSIX descriptors, which callers keep as NativeHandle
 * numbers between calls. For the new content to last, the file is synced before it is renamed over
 * the old one, and the folder after that. Failures carry the errno of the call, except in the
 * folder sync and the removal, which report nothing.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/native_file.h"
#include "platform/posix_support.h"

namespace platform {

namespace {

int Fd(NativeHandle handle) { return static_cast<int>(handle); }

}  // namespace

Outcome<NewFileResult> CreateNewFile(const std::string& path, NativeHandle& handle) {
  // O_EXCL makes the check and the creation one step, and refuses even a dangling link at the
  // path; the umask trims mode 0666.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) {
    handle = fd;
    return {NewFileResult::kCreated};
  }
  if (errno == EEXIST) return {NewFileResult::kExists};
  return SystemEnd(NewFileResult::kFailed, errno);
}

Status WriteToFile(NativeHandle handle, const void* data, size_t count) {
  return WriteAll(Fd(handle), data, count);
}

Status WriteToFileAt(NativeHandle handle, uint64_t position, const void* data, size_t count) {
  return WriteAll(Fd(handle), data, count, position);
}

Status SyncFile(NativeHandle handle) {
  // Only a sync broken off by a signal is tried again; any other error is returned.
  while (::fsync(Fd(handle)) != 0) {
    if (errno != EINTR) return SystemFailure(errno);
  }
  return Done();
}

Status CloseFile(NativeHandle handle) {
  // After EINTR the descriptor is closed all the same on Linux.
  if (::close(Fd(handle)) == 0 || errno == EINTR) return Done();
  return SystemFailure(errno);
}

Status RenameOver(const std::string& from, const std::string& to, bool) {
  // POSIX has no write-through rename: SyncFolderOf does its part.
  if (::rename(from.c_str(), to.c_str()) == 0) return Done();
  return SystemFailure(errno);
}

void SyncFolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  // "a/b.tmp" gives "a"; "/b.tmp" gives "/", since the substring would be empty; "b.tmp" gives the
  // current folder.
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  while (::fsync(fd) != 0 && errno == EINTR) {
  }
  ::close(fd);
}

void RemoveFile(const std::string& path) { ::unlink(path.c_str()); }

unsigned long CurrentProcessId() { return static_cast<unsigned long>(::getpid()); }

Status NamesAFolderRefusal() { return SystemFailure(EISDIR); }

Status NoFreshNameRefusal() { return SystemFailure(EEXIST); }

}  // namespace platform
