#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix_support.h"
#include "platform/replacing_file.h"
#include "platform/temporary_files.h"

namespace platform {

namespace {

void RemoveTemporariesAndReraise(int signal_number) {
  ForEachTemporary([](const char* path) { ::unlink(path); });
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

int Fd(NativeHandle handle) { return static_cast<int>(handle); }

}  // namespace

ReplacingFile::~ReplacingFile() { Discard(); }

bool ReplacingFile::Create(const std::string& final_path, std::string& error) {
  Discard();
  // The system sees a path up to its first 0 byte; the temporary file must
  // sit in the folder of that path.
  final_path_ = final_path.substr(0, final_path.find('\0'));
  // A path ending in "/" names a folder, never a file: refuse it as opening
  // it for writing would, not by a rename failing for a less telling reason.
  if (!final_path_.empty() && final_path_.back() == '/') {
    final_path_.clear();
    error = SystemMessage(EISDIR);
    return false;
  }
  // The program never forks, so its id is asked for once, not per file.
  static const unsigned long process_id = static_cast<unsigned long>(::getpid());
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary_path_ = TemporaryPathBeside(final_path_, process_id);
    slot_ = RegisterTemporary(temporary_path_);
    const int fd = ::open(temporary_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      handle_ = fd;
      return true;
    }
    const int open_error = errno;
    UnregisterTemporary(slot_);
    slot_ = -1;
    if (open_error != EEXIST) {
      temporary_path_.clear();
      error = SystemMessage(open_error);
      return false;
    }
  }
  temporary_path_.clear();
  error = SystemMessage(EEXIST);
  return false;
}

bool ReplacingFile::Write(const void* data, size_t count, std::string& error) {
  return WriteAll(Fd(handle_), data, count, error);
}

bool ReplacingFile::WriteAt(uint64_t position, const void* data, size_t count, std::string& error) {
  return WriteAll(Fd(handle_), data, count, error, position);
}

bool ReplacingFile::Commit(std::string& error) {
  const int closed = ::close(Fd(handle_));
  handle_ = kNoHandle;
  if (closed != 0 && errno != EINTR) {
    error = SystemMessage(errno);
    Discard();
    return false;
  }
  if (::rename(temporary_path_.c_str(), final_path_.c_str()) != 0) {
    error = SystemMessage(errno);
    Discard();
    return false;
  }
  UnregisterTemporary(slot_);
  slot_ = -1;
  temporary_path_.clear();
  return true;
}

void ReplacingFile::Discard() {
  if (handle_ != kNoHandle) ::close(Fd(handle_));
  handle_ = kNoHandle;
  if (!temporary_path_.empty()) ::unlink(temporary_path_.c_str());
  temporary_path_.clear();
  UnregisterTemporary(slot_);
  slot_ = -1;
}

void RemoveTemporariesOnInterrupt() {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    // A signal the caller chose to ignore (nohup, a background job) stays
    // ignored.
    struct sigaction previous {};
    if (::sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) {
      continue;
    }
    struct sigaction action {};
    action.sa_handler = RemoveTemporariesAndReraise;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal_number, &action, nullptr);
  }
}

}  // namespace platform
