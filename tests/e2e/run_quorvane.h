// Runs the real quorvane executable as a child process and collects what it
// wrote, the way a user's shell would see it.
#ifndef QUORVANE_TESTS_E2E_RUN_QUORVANE_H_
#define QUORVANE_TESTS_E2E_RUN_QUORVANE_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

// The child as a test holds it: stopped just after it created a file (an
// entry's file made in place, or a temporary one beside its place), so
// every step before that is over and none after it has begun; on the
// thread that made it, while its other threads go on.
struct HeldChild {
  int pid = 0;
  std::string created_path;  // as the program named it, from its working folder
  // With RunOptions::threads_to_hold: each held thread's file, in the
  // order made (created_path is the first).
  std::vector<std::string> created_paths;
  // Reads stdout until `text` has arrived, waiting as long as that takes,
  // and returns everything read so far.
  std::function<std::string(const std::string& text)> wait_for_output;
};

struct RunOptions {
  // RLIMIT_FSIZE of the child, in bytes; no limit is set when empty.
  std::optional<uint64_t> file_size_limit;
  // RLIMIT_AS of the child, in bytes, so that large allocations fail.
  std::optional<uint64_t> address_space_limit;
  // When the tests run as root, the program runs as the user "nobody"
  // (uid and gid 65534), so that permission bits stop it as they stop a
  // user. If it cannot be, the child ends at once with kCannotDropRoot on
  // stderr.
  bool as_ordinary_user = false;
  // Stdout is a pipe whose read end is closed before the child starts, so
  // every write to it fails (and raises SIGPIPE unless the program copes).
  bool stdout_reader_closed = false;
  // When set: stdout is a pipe of one page whose reader takes this many
  // bytes, then closes it, as `head -c N` does; a program that writes more
  // than a page after that meets the closed pipe.
  std::optional<size_t> stdout_read_then_close;
  // Stdout is a terminal (a pseudo-terminal in raw mode, so that the bytes
  // arrive exactly as written).
  bool stdout_terminal = false;
  // Stdout is not open at all when the program starts (`>&-`).
  bool stdout_closed = false;
  // When not empty: stdout is this file, opened for writing and emptied
  // (`>/dev/full`, or a regular file with file_size_limit); RunResult::out
  // stays empty.
  std::string stdout_file;
  // When not 0: stdout is a pipe of one page that is not read until it is
  // half full; then this signal is sent to the program, and the pipe is read
  // to its end. A program whose transcript is several pages long is thus
  // interrupted while it is at work, whatever the machine's speed.
  int signal_when_stdout_fills = 0;
  // Called with everything read from stdout so far, each time more comes,
  // while the program runs.
  std::function<void(const std::string& out_so_far)> on_output;
  // When set, the child is traced (ptrace) and stopped when the system call
  // that created its first file has returned; this is called, then the
  // child is let go. A signal sent to it here arrives as soon as it goes on.
  std::function<void(HeldChild& held)> on_first_created_file;
  // With on_first_created_file: it is called once this many threads of the
  // child have each created a file, each held just after its first (the
  // first held waiting for the last), so that files are being made on that
  // many threads at once.
  size_t threads_to_hold = 1;
  // When set, the child's main thread is traced (ptrace) from start to end,
  // and each call of fsync, fdatasync and rename it makes is listed in
  // RunResult::sync_and_rename_calls.
  bool trace_sync_and_rename = false;
  // With trace_sync_and_rename: an fsync or fdatasync of a file for whose
  // path this gives true fails with EIO, as a failing disk makes it fail,
  // and is listed with " failed" after it. (x86-64 only; elsewhere the
  // calls are left alone.)
  std::function<bool(const std::string& path)> fail_sync_of;
  // When set, the program is killed (SIGKILL) once it has run this long and
  // RunResult::timed_out says so, so that a hang fails its case instead of
  // stalling the test run.
  std::optional<std::chrono::milliseconds> time_limit;
};

// What the child writes to stderr when it cannot run as an ordinary user.
inline constexpr char kCannotDropRoot[] = "test harness: cannot run as an ordinary user\n";

struct RunResult {
  int exit_code = -1;      // the status the program exited with; -1 if it did not exit
  int signal = 0;          // the signal that ended the program; 0 if none did
  bool timed_out = false;  // killed at RunOptions::time_limit
  std::string out;         // every byte written to stdout
  std::string err;         // every byte written to stderr
  // With RunOptions::trace_sync_and_rename, in the order made: "fsync
  // PATH" (fdatasync too), PATH the absolute path of the file or folder
  // synced, and "rename FROM TO" with the paths as the program gave them.
  std::vector<std::string> sync_and_rename_calls;
};

// The program under test: the quorvane built beside these tests, or the
// executable named by the environment variable QUORVANE_EXE, started
// through the program named by QUORVANE_EMULATOR when that is set (the
// Windows build under wine).
std::string ProgramUnderTest();
// The same for quorvane-pack, through QUORVANE_PACKER_EXE.
std::string PackerUnderTest();
// True when QUORVANE_EMULATOR runs a Windows build: cases that need this
// system's own features skip themselves then, and the platform's
// differences are checked against the Windows rules.
bool TestingWindowsBuild();
// The module name the failure report gives: "quorvane" or "quorvane.exe".
std::string ModuleName();

// Whether `path` names one of the program's temporary files
// (".quorvane-..."), which no run may leave behind.
bool IsTemporaryFile(const std::string& path);

// Runs `quorvane arguments...` in `working_folder` with stdin from
// /dev/null. SIGPIPE and SIGXFSZ are reset to their defaults in the child,
// so whatever the program does about them is its own doing.
RunResult RunQuorvane(const std::string& working_folder, const std::vector<std::string>& arguments,
                      const RunOptions& options = {});
// The same for quorvane-pack.
RunResult RunPacker(const std::string& working_folder, const std::vector<std::string>& arguments,
                    const RunOptions& options = {});
// The same for any executable.
RunResult RunProgram(const std::string& executable, const std::string& working_folder,
                     const std::vector<std::string>& arguments, const RunOptions& options = {});

}  // namespace e2e

#endif  // QUORVANE_TESTS_E2E_RUN_QUORVANE_H_
