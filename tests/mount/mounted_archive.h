// An archive mounted by the real quorvane-mount, in the foreground in a
// child process, at a folder of its own; always unmounted and reaped, also
// when a test's assertion fails.
#ifndef QUORVANE_TESTS_MOUNT_MOUNTED_ARCHIVE_H_
#define QUORVANE_TESTS_MOUNT_MOUNTED_ARCHIVE_H_

#include <sys/types.h>

#include <string>
#include <vector>

namespace mount_test {

// Why mounting cannot be tried on this machine ("" when it can).
std::string CannotMountHere();

// The quorvane-mount built beside these tests.
std::string MountProgram();

class MountedArchive {
 public:
  // Mounts `archive` at `folder` (made if missing) with -f and `options`,
  // and waits until the folder is served; `error()` says why not.
  MountedArchive(const std::string& archive, const std::string& folder,
                 const std::vector<std::string>& options = {});
  ~MountedArchive();
  MountedArchive(const MountedArchive&) = delete;
  MountedArchive& operator=(const MountedArchive&) = delete;

  bool mounted() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  const std::string& folder() const { return folder_; }

  // Unmounts (lazily: open files keep being served until closed, with
  // `lazy`), waits for the daemon to end and returns its exit code, -1 if
  // it did not exit within 30 s (it is killed then).
  int Unmount(bool lazy = false);
  // What the daemon wrote to standard error so far.
  std::string Errors() const;

 private:
  std::string folder_;
  std::string errors_path_;
  pid_t daemon_ = -1;
  std::string error_;
};

// Whether `folder` is a mount point now.
bool IsMountPoint(const std::string& folder);

}  // namespace mount_test

#endif  // QUORVANE_TESTS_MOUNT_MOUNTED_ARCHIVE_H_
