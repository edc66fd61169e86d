/*
 * Starts a child process that serves an archive at a folder, waits until the folder is a mount
 * point, and later takes it down with fusermount3. daemon_ ties the steps together: it holds the
 * child's pid until the child is reaped and -1 after that, so neither Unmount nor the destructor
 * waits twice for one process. The child's standard error goes to a file beside the folder, which
 * Errors reads to explain a failed start and the destructor removes.
 */
#include "tests/mount/mounted_archive.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace mount_test {

namespace {

using Clock = std::chrono::steady_clock;

// True only for exit code 0. A program that cannot be executed makes the child exit with 127, so a
// missing command reads as false, like a failing one.
bool Runs(const std::vector<std::string>& command) {
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// The daemon's exit code, -1 if it has not ended by `deadline`.
int Reap(pid_t daemon, Clock::time_point deadline) {
  for (;;) {
    int status = 0;
    const pid_t ended = ::waitpid(daemon, &status, WNOHANG);
    // A daemon ended by a signal gives 128 plus its number, as shells do: SIGKILL, 9, gives 137.
    if (ended == daemon) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (ended < 0 || Clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

std::string CannotMountHere() {
  if (::access("/dev/fuse", R_OK | W_OK) != 0) return "no /dev/fuse to mount with";
  if (!Runs({"fusermount3", "-V"})) return "no fusermount3 to unmount with";
  return "";
}

std::string MountProgram() { return QUORVANE_MOUNT_EXE; }

bool IsMountPoint(const std::string& folder) {
  struct stat inside, above;
  // The root of a mounted file system has another device number than the folder above it. A folder
  // that cannot be examined counts as not mounted.
  return ::stat(folder.c_str(), &inside) == 0 && ::stat((folder + "/..").c_str(), &above) == 0 &&
         inside.st_dev != above.st_dev;
}

MountedArchive::MountedArchive(const std::string& archive, const std::string& folder,
                               const std::vector<std::string>& options)
    : folder_(folder), errors_path_(folder + ".stderr") {
  ::mkdir(folder.c_str(), 0755);
  // With -f the forked process itself stays the daemon, so its pid can be waited for.
  std::vector<std::string> command = {MountProgram(), "-f"};
  command.insert(command.end(), options.begin(), options.end());
  command.push_back(archive);
  command.push_back(folder);
  daemon_ = ::fork();
  if (daemon_ == 0) {
    const int errors = ::open(errors_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(errors, 2);
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(30);
  while (!IsMountPoint(folder_)) {
    int status = 0;
    // This wait has already reaped the child, so daemon_ is cleared before returning.
    if (::waitpid(daemon_, &status, WNOHANG) == daemon_) {
      daemon_ = -1;
      error_ = "quorvane-mount ended before mounting (status " + std::to_string(status) +
               "): " + Errors();
      return;
    }
    if (Clock::now() >= deadline) {
      // daemon_ stays set here, so the destructor still unmounts and reaps the child.
      error_ = "not mounted after 30 s: " + Errors();
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

int MountedArchive::Unmount(bool lazy) {
  if (daemon_ < 0) return -1;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(30);
  // Unmounting can fail while the folder is busy, so it is tried again. Reap gets the same
  // deadline: both steps share the 30 seconds.
  while (IsMountPoint(folder_) &&
         !Runs(lazy ? std::vector<std::string>{"fusermount3", "-u", "-z", folder_}
                    : std::vector<std::string>{"fusermount3", "-u", folder_}) &&
         Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  int code = Reap(daemon_, deadline);
  if (code == -1) {
    ::kill(daemon_, SIGKILL);
    ::waitpid(daemon_, nullptr, 0);
    // Killing the daemon may leave its mount behind, so it is detached here.
    Runs({"fusermount3", "-u", "-z", folder_});
  }
  daemon_ = -1;
  return code;
}

MountedArchive::~MountedArchive() {
  // Lazy, so that a file still open after a failed assertion does not hold up the unmounting.
  if (daemon_ >= 0) (void)Unmount(/*lazy=*/true);
  ::unlink(errors_path_.c_str());
}

std::string MountedArchive::Errors() const {
  std::ifstream in(errors_path_, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace mount_test
