// The comparison of a folder with an old archive (--diff, or --dry-run
// with --base) as the packer prints it: core's comparison (see
// core/folder_diff.h), a line per name and a summary.
#ifndef QUORVANE_PACKER_DIFF_RUN_H_
#define QUORVANE_PACKER_DIFF_RUN_H_

#include "console/console.h"
#include "core/compression_queue.h"
#include "packer/pack_options.h"

namespace packer {

// diff's 0 and 1 for "the same" and "differs", and 2 for trouble, would
// clash with the packer's own codes.
enum DiffExitCode {
  kDiffSame = 0,         // every file and folder is as the archive holds it
  kDiffNotCompared = 1,  // the archive or the folder could not be read at all
  kDiffIncomplete = 2,   // some file or folder could not be read: the answer is not known
  kDiffDiffers = 3,      // something was added, removed or changed
};

DiffExitCode RunDiff(const PackOptions& options, console::Console& console,
                     const core::CompressionLimits& limits);

}  // namespace packer

#endif  // QUORVANE_PACKER_DIFF_RUN_H_
