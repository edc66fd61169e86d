#include "tests/e2e/run_quorvane.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace e2e {

namespace {

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Only async-signal-safe calls from here on: the child of fork().
[[noreturn]] void ChildExit(const char* message) {
  const ssize_t ignored = ::write(STDERR_FILENO, message, std::strlen(message));
  (void)ignored;
  ::_exit(127);
}

[[noreturn]] void StartChild(const char* folder, char* const* argv, int stdin_fd, int stdout_fd,
                             int stderr_fd, const RunOptions& options) {
  struct sigaction default_action;
  std::memset(&default_action, 0, sizeof default_action);
  default_action.sa_handler = SIG_DFL;
  ::sigaction(SIGPIPE, &default_action, nullptr);
  ::sigaction(SIGXFSZ, &default_action, nullptr);
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);

  if (::dup2(stdin_fd, STDIN_FILENO) < 0 || ::dup2(stdout_fd, STDOUT_FILENO) < 0 ||
      ::dup2(stderr_fd, STDERR_FILENO) < 0) {
    ::_exit(127);
  }
  if (::chdir(folder) != 0) ChildExit("test harness: chdir failed\n");
  if (options.file_size_limit) {
    struct rlimit limit;
    limit.rlim_cur = static_cast<rlim_t>(*options.file_size_limit);
    limit.rlim_max = static_cast<rlim_t>(*options.file_size_limit);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ChildExit("test harness: setrlimit failed\n");
  }
  if (options.address_space_limit) {
    struct rlimit limit;
    limit.rlim_cur = static_cast<rlim_t>(*options.address_space_limit);
    limit.rlim_max = static_cast<rlim_t>(*options.address_space_limit);
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ChildExit("test harness: setrlimit failed\n");
  }
  ::execv(argv[0], argv);
  ChildExit("test harness: execv failed\n");
}

// A pseudo-terminal in raw mode: the program's stdout end and ours.
void OpenTerminal(int& ours, int& programs) {
  ours = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (ours < 0 || ::grantpt(ours) != 0 || ::unlockpt(ours) != 0) Fail("posix_openpt");
  programs = ::open(::ptsname(ours), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (programs < 0) Fail("open pseudo-terminal");
  struct termios mode;
  if (::tcgetattr(programs, &mode) != 0) Fail("tcgetattr");
  ::cfmakeraw(&mode);
  if (::tcsetattr(programs, TCSANOW, &mode) != 0) Fail("tcsetattr");
}

// Reads both streams to their ends; a descriptor of -1 counts as ended. A
// terminal whose other side has closed reports EIO: that is its end too.
void ReadAll(int out_fd, int err_fd, std::string& out, std::string& err,
             const RunOptions& options) {
  struct pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  char buffer[65536];
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      Fail("poll");
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EIO) Fail("read");
      if (n <= 0) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
      } else {
        sinks[i]->append(buffer, static_cast<size_t>(n));
        if (i == 0 && options.on_output) options.on_output(out);
      }
    }
  }
}

// Waits for `fd`, the read end of a one-page pipe, to hold half a page, or
// for the program to end, which leaves the test to fail on what it wrote.
void WaitUntilHalfFull(int fd, pid_t pid) {
  for (;;) {
    int pending = 0;
    if (::ioctl(fd, FIONREAD, &pending) != 0) Fail("FIONREAD");
    if (pending >= 2048) return;
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid) {
      return;
    }
    ::usleep(1000);
  }
}

const char* Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

}  // namespace

std::string ProgramUnderTest() {
  const char* exe = Environment("QUORVANE_EXE");
  return exe != nullptr ? exe : QUORVANE_EXE;
}

std::string PackerUnderTest() {
  const char* exe = Environment("QUORVANE_PACK_EXE");
  return exe != nullptr ? exe : QUORVANE_PACK_EXE;
}

bool TestingWindowsBuild() { return Environment("QUORVANE_EMULATOR") != nullptr; }

std::string ModuleName() {
  const std::string program = ProgramUnderTest();
  return program.substr(program.rfind('/') + 1);
}

RunResult RunQuorvane(const std::string& working_folder, const std::vector<std::string>& arguments,
                      const RunOptions& options) {
  return RunProgram(ProgramUnderTest(), working_folder, arguments, options);
}

RunResult RunPacker(const std::string& working_folder, const std::vector<std::string>& arguments,
                    const RunOptions& options) {
  return RunProgram(PackerUnderTest(), working_folder, arguments, options);
}

RunResult RunProgram(const std::string& executable, const std::string& working_folder,
                     const std::vector<std::string>& arguments, const RunOptions& options) {
  std::vector<std::string> argv_strings;
  if (const char* emulator = Environment("QUORVANE_EMULATOR")) argv_strings.push_back(emulator);
  argv_strings.push_back(executable);
  argv_strings.insert(argv_strings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : argv_strings) argv.push_back(argument.data());
  argv.push_back(nullptr);

  const int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (null_fd < 0) Fail("open /dev/null");
  int out_pipe[2];
  int err_pipe[2];
  if (options.stdout_terminal) {
    OpenTerminal(out_pipe[0], out_pipe[1]);
  } else if (::pipe2(out_pipe, O_CLOEXEC) != 0) {
    Fail("pipe");
  }
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) Fail("pipe");
  if (options.signal_when_stdout_fills != 0 && ::fcntl(out_pipe[0], F_SETPIPE_SZ, 4096) < 0) {
    Fail("F_SETPIPE_SZ");
  }
  if (options.stdout_reader_closed) {
    ::close(out_pipe[0]);
    out_pipe[0] = -1;
  }

  const pid_t pid = ::fork();
  if (pid < 0) Fail("fork");
  if (pid == 0) {
    StartChild(working_folder.c_str(), argv.data(), null_fd, out_pipe[1], err_pipe[1], options);
  }
  ::close(null_fd);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);

  if (options.signal_when_stdout_fills != 0) {
    WaitUntilHalfFull(out_pipe[0], pid);
    ::kill(pid, options.signal_when_stdout_fills);
  }
  RunResult result;
  ReadAll(out_pipe[0], err_pipe[0], result.out, result.err, options);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) Fail("waitpid");
  }
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace e2e
