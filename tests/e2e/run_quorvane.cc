#include "tests/e2e/run_quorvane.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>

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

  if (::dup2(stdin_fd, STDIN_FILENO) < 0 || ::dup2(stderr_fd, STDERR_FILENO) < 0) ::_exit(127);
  if (stdout_fd < 0) {
    ::close(STDOUT_FILENO);
  } else if (::dup2(stdout_fd, STDOUT_FILENO) < 0) {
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
  if (options.as_ordinary_user && ::geteuid() == 0) {
    constexpr uid_t kNobody = 65534;
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
      ChildExit(kCannotDropRoot);
    }
  }
  if ((options.on_first_created_file || options.trace_sync_and_rename) &&
      ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
    ChildExit("test harness: ptrace failed\n");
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

// Reads the child's two streams. A descriptor of -1 counts as ended. A
// terminal whose other side has closed reports EIO: that is its end too.
class OutputReader {
 public:
  // With a time limit, `pid` is killed when it runs out.
  OutputReader(int out_fd, int err_fd, RunResult& result, const RunOptions& options, pid_t pid)
      : fds_{out_fd, err_fd},
        sinks_{&result.out, &result.err},
        options_(options),
        result_(result),
        pid_(pid),
        deadline_(std::chrono::steady_clock::now() +
                  options.time_limit.value_or(std::chrono::milliseconds(0))) {}

  // Reads what has come; with `wait`, blocks until something comes or
  // both streams have ended. False once both have ended.
  bool ReadSome(bool wait) {
    if (fds_[0] < 0 && fds_[1] < 0) return false;
    struct pollfd polled[2] = {{fds_[0], POLLIN, 0}, {fds_[1], POLLIN, 0}};
    const int ready = ::poll(polled, 2, wait ? WaitMilliseconds() : 0);
    if (ready < 0 && errno == EINTR) return true;
    if (ready < 0) Fail("poll");
    if (ready == 0) {
      if (wait && options_.time_limit && !result_.timed_out) {
        // The program's streams close as it dies.
        result_.timed_out = true;
        ::kill(pid_, SIGKILL);
      }
      return true;
    }
    char buffer[65536];
    for (int i = 0; i < 2; ++i) {
      if (fds_[i] < 0 || polled[i].revents == 0) continue;
      size_t want = sizeof buffer;
      if (i == 0 && options_.stdout_read_then_close) {
        want = std::min(want, *options_.stdout_read_then_close - sinks_[0]->size());
      }
      const ssize_t n = ::read(fds_[i], buffer, want);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EIO) Fail("read");
      if (n <= 0) {
        ::close(fds_[i]);
        fds_[i] = -1;
      } else {
        sinks_[i]->append(buffer, static_cast<size_t>(n));
        if (i == 0 && options_.on_output) options_.on_output(*sinks_[0]);
        if (i == 0 && options_.stdout_read_then_close &&
            sinks_[0]->size() == *options_.stdout_read_then_close) {
          ::close(fds_[0]);
          fds_[0] = -1;
        }
      }
    }
    return true;
  }
  void ReadAll() {
    while (ReadSome(true)) {
    }
  }
  std::string WaitFor(const std::string& text) {
    while (sinks_[0]->find(text) == std::string::npos && ReadSome(true)) {
    }
    return *sinks_[0];
  }

 private:
  // How long poll may wait: without end, or until the time limit.
  int WaitMilliseconds() const {
    if (!options_.time_limit || result_.timed_out) return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline_ - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<int64_t>(0, left.count()));
  }

  int fds_[2];
  std::string* sinks_[2];
  const RunOptions& options_;
  RunResult& result_;
  const pid_t pid_;
  const std::chrono::steady_clock::time_point deadline_;
};

std::string ReadChildString(pid_t pid, uint64_t address) {
  const std::string mem = "/proc/" + std::to_string(pid) + "/mem";
  const int fd = ::open(mem.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail("open " + mem);
  char buffer[4096];
  const ssize_t n = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(address));
  ::close(fd);
  if (n <= 0) return std::string();
  const std::string text(buffer, static_cast<size_t>(n));
  return text.substr(0, text.find('\0'));
}

// Follows the traced child, each of its threads, from system call to
// system call until `threads_to_hold` threads have each created a file
// (each held at the return of that call), hands the child to `hold`, and
// lets every thread go. The threads held other than the main one are let
// go only once a signal sent to the child in `hold` has been handled (the
// main thread takes it, and has made its next system call after the
// handler; a main thread held goes on first, alone), or after a moment
// when none comes: so a signal sent there arrives while they are held, as
// it does to a main thread held.
// True when the child still runs; else `status` is its wait status.
bool HoldAtFirstCreatedFile(pid_t pid, OutputReader& reader, const RunOptions& options,
                            int& status) {
  enum class Phase { kFollowing, kAwaitingSignal, kAwaitingHandler, kLettingGo };
  Phase phase = Phase::kFollowing;
  bool options_set = false;
  std::map<pid_t, std::string> opened;  // each thread's open call under way, if any
  std::set<pid_t> known = {pid};        // a thread first seen stops for its start
  HeldChild held;
  held.pid = pid;
  std::vector<pid_t> held_threads;
  std::chrono::steady_clock::time_point give_up;
  const auto let_held_go = [&] {
    for (const pid_t one : held_threads) {
      if (::ptrace(PTRACE_DETACH, one, nullptr, nullptr) != 0) Fail("ptrace detach");
    }
    phase = Phase::kLettingGo;
  };
  // Where fewer threads make files than asked for, the child is handed
  // over with those held after a while.
  const auto hold_now = [&] {
    held.created_path = held.created_paths.front();
    held.wait_for_output = [&reader](const std::string& text) { return reader.WaitFor(text); };
    options.on_first_created_file(held);
    const auto main_held = std::find(held_threads.begin(), held_threads.end(), pid);
    if (main_held != held_threads.end() && held_threads.size() == 1) {
      let_held_go();
      return;
    }
    if (main_held != held_threads.end()) {
      // The main thread, which takes the signal, goes on alone until its
      // handler has run; the others stay held meanwhile.
      held_threads.erase(main_held);
      if (::ptrace(PTRACE_SYSCALL, pid, nullptr, 0) != 0) Fail("ptrace");
    }
    phase = Phase::kAwaitingSignal;
    give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  };
  // Threads are followed with waitpid(-1): the test runs one child at a
  // time. Polled, so that the child's output is read meanwhile.
  for (;;) {
    int stopped = 0;
    const pid_t thread = ::waitpid(-1, &stopped, __WALL | WNOHANG);
    if (thread < 0 && errno == EINTR) continue;
    if (thread < 0) Fail("waitpid");
    reader.ReadSome(false);
    if (thread == 0) {
      const bool late = std::chrono::steady_clock::now() > give_up;
      if (phase == Phase::kFollowing && !held_threads.empty() && late) hold_now();
      if (phase == Phase::kAwaitingSignal && late) let_held_go();
      ::usleep(1000);
      continue;
    }
    if (!WIFSTOPPED(stopped)) {
      if (thread != pid) continue;  // a thread ended
      status = stopped;
      return false;
    }
    int deliver = 0;
    const bool first_stop = known.insert(thread).second;
    const bool system_call = (stopped >> 16) == 0 && WSTOPSIG(stopped) == (SIGTRAP | 0x80);
    if (!options_set) {  // the stop after exec
      if (::ptrace(PTRACE_SETOPTIONS, pid, nullptr,
                   PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL | PTRACE_O_TRACECLONE) != 0) {
        Fail("ptrace setoptions");
      }
      options_set = true;
    } else if ((stopped >> 16) != 0) {
      // A thread started: nothing to deliver.
    } else if (system_call) {
      struct __ptrace_syscall_info info;
      if (::ptrace(PTRACE_GET_SYSCALL_INFO, thread, sizeof info, &info) <= 0) Fail("syscall info");
      std::string& path = opened[thread];
      if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
        path.clear();
        if (info.entry.nr == SYS_openat && (info.entry.args[2] & O_CREAT) != 0) {
          path = ReadChildString(thread, info.entry.args[1]);
        }
      } else if (info.op == PTRACE_SYSCALL_INFO_EXIT && phase == Phase::kFollowing &&
                 !path.empty() && info.exit.rval >= 0 &&
                 std::find(held_threads.begin(), held_threads.end(), thread) ==
                     held_threads.end()) {
        held.created_paths.push_back(path);
        held_threads.push_back(thread);
        give_up = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        if (held_threads.size() < options.threads_to_hold) continue;  // it waits, stopped
        hold_now();
        continue;
      }
    } else if (first_stop && WSTOPSIG(stopped) == SIGSTOP) {
      // A new thread's first stop.
    } else {
      deliver = WSTOPSIG(stopped);
    }
    if (thread == pid && phase == Phase::kAwaitingSignal && deliver != 0) {
      phase = Phase::kAwaitingHandler;  // delivered now; its handler runs next
    } else if (thread == pid && phase == Phase::kAwaitingHandler && system_call) {
      let_held_go();
    }
    // Once the child is let go, each thread is left at its next stop.
    const auto request = phase == Phase::kLettingGo ? PTRACE_DETACH : PTRACE_SYSCALL;
    if (::ptrace(request, thread, nullptr, deliver) != 0 && errno != ESRCH) Fail("ptrace");
  }
}

// What the child's descriptor `fd` names.
std::string ChildFdPath(pid_t pid, uint64_t fd) {
  const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
  char target[4096];
  const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
  return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

// Turns the system call the traced child is entering into none; its exit
// then gives -`error` (see FailSkippedCall).
void SkipCall(pid_t pid) {
#if defined(__x86_64__)
  struct user_regs_struct registers;
  if (::ptrace(PTRACE_GETREGS, pid, nullptr, &registers) != 0) Fail("ptrace getregs");
  registers.orig_rax = static_cast<unsigned long long>(-1);
  if (::ptrace(PTRACE_SETREGS, pid, nullptr, &registers) != 0) Fail("ptrace setregs");
#else
  (void)pid;
#endif
}

void FailSkippedCall(pid_t pid, int error) {
#if defined(__x86_64__)
  struct user_regs_struct registers;
  if (::ptrace(PTRACE_GETREGS, pid, nullptr, &registers) != 0) Fail("ptrace getregs");
  registers.rax = static_cast<unsigned long long>(-static_cast<long long>(error));
  if (::ptrace(PTRACE_SETREGS, pid, nullptr, &registers) != 0) Fail("ptrace setregs");
#else
  (void)pid;
  (void)error;
#endif
}

// Follows the traced child's main thread from system call to system call
// until it ends, listing its syncs and renames (see RunOptions). Returns
// its wait status.
int TraceSyncAndRename(pid_t pid, OutputReader& reader, const RunOptions& options,
                       std::vector<std::string>& calls) {
  bool options_set = false;
  bool failing = false;  // the call under way is made to fail
  int status = 0;
  for (;;) {
    while (::waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) Fail("waitpid");
    }
    if (!WIFSTOPPED(status)) return status;
    reader.ReadSome(false);
    int deliver = 0;
    if (!options_set) {  // the stop after exec
      if (::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) !=
          0) {
        Fail("ptrace setoptions");
      }
      options_set = true;
    } else if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
      struct __ptrace_syscall_info info;
      if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) <= 0) Fail("syscall info");
      if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
        const uint64_t number = info.entry.nr;
        const uint64_t* args = info.entry.args;
        if (number == SYS_fsync || number == SYS_fdatasync) {
          const std::string path = ChildFdPath(pid, args[0]);
          failing = options.fail_sync_of && options.fail_sync_of(path);
          calls.push_back("fsync " + path + (failing ? " failed" : ""));
          if (failing) SkipCall(pid);
#ifdef SYS_rename
        } else if (number == SYS_rename) {
          calls.push_back("rename " + ReadChildString(pid, args[0]) + " " +
                          ReadChildString(pid, args[1]));
#endif
        } else if (number == SYS_renameat || number == SYS_renameat2) {
          calls.push_back("rename " + ReadChildString(pid, args[1]) + " " +
                          ReadChildString(pid, args[3]));
        }
      } else if (info.op == PTRACE_SYSCALL_INFO_EXIT && std::exchange(failing, false)) {
        FailSkippedCall(pid, EIO);
      }
    } else {
      deliver = WSTOPSIG(status);
    }
    if (::ptrace(PTRACE_SYSCALL, pid, nullptr, deliver) != 0) Fail("ptrace syscall");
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

bool IsTemporaryFile(const std::string& path) {
  const size_t slash = path.rfind('/');
  return path.compare(slash == std::string::npos ? 0 : slash + 1, 10, ".quorvane-") == 0;
}

std::string ProgramUnderTest() {
  const char* exe = Environment("QUORVANE_EXE");
  return exe != nullptr ? exe : QUORVANE_EXE;
}

std::string PackerUnderTest() {
  const char* exe = Environment("QUORVANE_PACKER_EXE");
  return exe != nullptr ? exe : QUORVANE_PACKER_EXE;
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
  if (options.stdout_closed) {
    out_pipe[0] = out_pipe[1] = -1;
  } else if (!options.stdout_file.empty()) {
    out_pipe[0] = -1;
    out_pipe[1] =
        ::open(options.stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out_pipe[1] < 0) Fail("open " + options.stdout_file);
  } else if (options.stdout_terminal) {
    OpenTerminal(out_pipe[0], out_pipe[1]);
  } else if (::pipe2(out_pipe, O_CLOEXEC) != 0) {
    Fail("pipe");
  }
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) Fail("pipe");
  const bool one_page = options.signal_when_stdout_fills != 0 || options.stdout_read_then_close;
  if (one_page && ::fcntl(out_pipe[0], F_SETPIPE_SZ, 4096) < 0) {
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
  if (out_pipe[1] >= 0) ::close(out_pipe[1]);
  ::close(err_pipe[1]);

  if (options.signal_when_stdout_fills != 0) {
    WaitUntilHalfFull(out_pipe[0], pid);
    ::kill(pid, options.signal_when_stdout_fills);
  }
  RunResult result;
  OutputReader reader(out_pipe[0], err_pipe[0], result, options, pid);
  int status = 0;
  bool ended = false;
  if (options.on_first_created_file) {
    ended = !HoldAtFirstCreatedFile(pid, reader, options, status);
  } else if (options.trace_sync_and_rename) {
    status = TraceSyncAndRename(pid, reader, options, result.sync_and_rename_calls);
    ended = true;
  }
  reader.ReadAll();
  while (!ended && ::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) Fail("waitpid");
  }
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace e2e
