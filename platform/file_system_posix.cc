#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_system.h"
#include "platform/posix_support.h"

namespace platform {

namespace {

int Fd(NativeHandle handle) { return static_cast<int>(handle); }

}  // namespace

InputFile::~InputFile() { Close(); }

InputFile::OpenStatus InputFile::Open(const std::string& path, std::string& error) {
  Close();
  // Non-blocking, so that a named pipe that matched the mask cannot stall
  // the run; it is turned away as not a file below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = SystemMessage(errno);
    return OpenStatus::kFailed;
  }
  struct stat info;
  if (::fstat(fd, &info) != 0) {
    error = SystemMessage(errno);
    ::close(fd);
    return OpenStatus::kFailed;
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return OpenStatus::kNotAFile;
  }
  handle_ = fd;
  size_ = static_cast<uint64_t>(info.st_size);
  return OpenStatus::kOpened;
}

size_t InputFile::ReadAt(uint64_t position, void* out, size_t count) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(Fd(handle_), static_cast<char*>(out) + done, count - done,
                              static_cast<off_t>(position + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

void InputFile::Close() {
  if (handle_ != kNoHandle) ::close(Fd(handle_));
  handle_ = kNoHandle;
  size_ = 0;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first, second;
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool MakeFolder(const std::string& path) {
  return ::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}

}  // namespace platform
