/*
 * Prepares the process and reports on it through POSIX and glibc calls. PrepareProcess must run
 * before other files are opened: it records whether standard output was there and fills closed
 * standard descriptors, and StdoutOpenAtStart answers from that record. Output goes through
 * WriteAll, which resumes after short or interrupted writes.
 */
#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/posix_support.h"
#include "platform/process.h"

namespace platform {

namespace {

bool stdout_open_at_start = true;

}  // namespace

// An explicit threshold also stops glibc from raising it by itself as mapped blocks are freed.
void GiveBigBlocksBackWhenFreed() { ::mallopt(M_MMAP_THRESHOLD, 256 * 1024); }

void OneHeapForAllThreads() { ::mallopt(M_ARENA_MAX, 1); }

void PrepareProcess() {
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  // Recorded before the loop below, after which descriptor 1 would look open either way.
  stdout_open_at_start = ::fcntl(STDOUT_FILENO, F_GETFD) != -1;
  // A closed standard descriptor would be handed to the next file opened,
  // and the transcript would then be written into an extracted file.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    // open returns the lowest free descriptor, and lower ones were filled on earlier passes, so
    // /dev/null lands on fd itself.
    if (::fcntl(fd, F_GETFD) == -1) ::open("/dev/null", O_RDWR);
  }
}

Status StdoutOpenAtStart() { return stdout_open_at_start ? Done() : SystemFailure(EBADF); }

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

bool StdoutIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

bool TerminalReadsUtf8() { return true; }

bool FileNamesAreUtf8() { return true; }

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

const char* SystemLineEnd() { return "\n"; }

Status WriteStdout(const char* data, size_t count) { return WriteAll(STDOUT_FILENO, data, count); }

void WriteStderr(const char* data, size_t count) { (void)WriteAll(STDERR_FILENO, data, count); }

Status WriteStdoutData(const void* data, size_t count) {
  return WriteAll(STDOUT_FILENO, data, count);
}

std::string ModuleFileName() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path);
  if (n <= 0) return "quorvane";
  const std::string full(path, static_cast<size_t>(n));
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, keeping the whole string.
  return full.substr(full.rfind('/') + 1);
}

uintptr_t ModuleRelativeAddress(const void* address) {
  Dl_info info;
  if (::dladdr(address, &info) == 0 || info.dli_fbase == nullptr) {
    return reinterpret_cast<uintptr_t>(address);
  }
  return reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(info.dli_fbase);
}

}  // namespace platform
