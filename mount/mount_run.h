// One run of quorvane-mount: the command line, the archive opened and its
// tree worked out, then the mount served until it is unmounted.
#ifndef QUORVANE_MOUNT_MOUNT_RUN_H_
#define QUORVANE_MOUNT_MOUNT_RUN_H_

#include <string>
#include <vector>

#include "console/console.h"

namespace mount {

enum MountExitCode {
  kMountSuccess = 0,  // mounted, and (with -f) served until unmounted; or help, version
  kMountFailed = 1,   // the command line was wrong, or FUSE could not mount at the folder
  kMountRefused = 2,  // the archive cannot be served: not opened, not an archive, damaged directory
};

inline constexpr char kMountVersion[] = "1.0";

// Usage and options, for --help and after a usage error.
std::string MountHelpText();

// `arguments` excludes the program's name.
int RunMount(const std::vector<std::string>& arguments, console::Console& output,
             console::Console& errors);

}  // namespace mount

#endif  // QUORVANE_MOUNT_MOUNT_RUN_H_
