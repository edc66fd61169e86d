/*
 * Opens and reads files, tells their identity and makes folders through POSIX calls, turning errno
 * into outcomes. InputFile owns one descriptor: Open closes the earlier one first and sets handle_
 * and size_ only once the file has proved regular, so a failed Open leaves the object closed. The
 * lookups by path use stat, which follows symbolic links, except LookAtPlace, whose lstat
 * describes the link itself.
 */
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

Outcome<InputFile::OpenStatus> InputFile::Open(const std::string& path) {
  Close();
  // Non-blocking, so that a named pipe that matched the mask cannot stall
  // the run; it is turned away as not a file below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return SystemEnd(OpenStatus::kFailed, errno);
  struct stat info;
  if (::fstat(fd, &info) != 0) {
    // Built before close, which may overwrite errno.
    Outcome<OpenStatus> failed = SystemEnd(OpenStatus::kFailed, errno);
    ::close(fd);
    return failed;
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return OpenStatus::kNotAFile;
  }
  handle_ = fd;
  size_ = static_cast<uint64_t>(info.st_size);
  return OpenStatus::kOpened;
}

// pread may give less than asked, so the loop goes on until count is reached, the file ends (0) or
// a call fails; after EINTR the same read is tried again.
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

// Resetting handle_ lets Close run again without effect, as when the destructor follows an
// explicit Close.
void InputFile::Close() {
  if (handle_ != kNoHandle) ::close(Fd(handle_));
  handle_ = kNoHandle;
  size_ = 0;
}

Status IsFolder(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return SystemFailure(errno);
  if (S_ISDIR(info.st_mode)) return Done();
  return SystemFailure(ENOTDIR);
}

namespace {

FileIdentity Identity(const struct stat& info) {
  return {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

}  // namespace

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return Identity(info);
}

std::optional<PlaceInfo> LookAtPlace(const std::string& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  PlaceInfo place;
  place.identity = Identity(info);
  place.plain_file = S_ISREG(info.st_mode) && info.st_nlink == 1;
  place.file_or_link = S_ISREG(info.st_mode) || S_ISLNK(info.st_mode);
  return place;
}

std::optional<FileIdentity> IdentityOfFile(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return Identity(info);
}

FolderResult MakeFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return {FolderMade::kMade};
  // Saved because stat may overwrite errno. If stat fails as well, its own errno is told only when
  // mkdir said EEXIST: a link to nothing then gives ENOENT.
  const int refusal = errno;
  // Whatever the refusal, a folder already there will do.
  struct stat info;
  if (::stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return {FolderMade::kFound};
    return SystemEnd(FolderMade::kFailed, ENOTDIR);
  }
  // Something is there that leads nowhere: a link to nothing, or a loop.
  return SystemEnd(FolderMade::kFailed, refusal == EEXIST ? errno : refusal);
}

}  // namespace platform
