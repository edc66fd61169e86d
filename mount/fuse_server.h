// Serves an archive's tree through FUSE's low-level interface, read-only,
// from FUSE's pool of threads, until the folder is unmounted.
#ifndef QUORVANE_MOUNT_FUSE_SERVER_H_
#define QUORVANE_MOUNT_FUSE_SERVER_H_

#include <string>

#include "mount/damage_report.h"
#include "mount/mount_options.h"
#include "mount/served_archive.h"
#include "platform/outcome.h"

namespace mount {

enum class ServedEnd {
  kUnmounted,    // served until the folder was unmounted (or a signal ended it)
  kBadOptions,   // FUSE refused the -o options (it has said why on standard error)
  kCannotMount,  // FUSE could not mount at the folder (it has said why on standard error)
};

// Mounts `served` at options.folder and serves it; without options.foreground
// the process becomes a daemon once the mount is up, and its parent exits
// with status 0 there.
platform::Outcome<ServedEnd> Serve(ServedArchive& served, const MountOptions& options,
                                   DamageReport& report);

}  // namespace mount

#endif  // QUORVANE_MOUNT_FUSE_SERVER_H_
