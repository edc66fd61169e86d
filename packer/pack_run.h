// One run of the packer: options, the folder walk, then every entry in
// turn into a temporary archive that replaces ARCHIVE only when complete;
// or a comparison of the folder with an old archive (see diff_run.h).
#ifndef QUORVANE_PACKER_PACK_RUN_H_
#define QUORVANE_PACKER_PACK_RUN_H_

#include <string>
#include <vector>

#include "console/console.h"
#include "core/compression_queue.h"

namespace packer {

enum PackExitCode {
  kPackSuccess = 0,     // every file and folder is in the archive
  kPackNotWritten = 1,  // the archive was not written (or the command line was wrong)
  kPackIncomplete = 2,  // the archive was written, but some entries were left out
};

// `arguments` excludes the program's name. The archive's bytes depend on
// the files, the options (with the old archive's bytes, for --base) and
// `limits.whole_file_bytes` alone. Returns a PackExitCode, or for a
// comparison a DiffExitCode. When a write to `console` fails (its reader
// gone, a full disk...), the run stops at once with a line on `errors`: an
// archive under way is discarded and the run exits kPackNotWritten; once
// the archive has replaced the old one, it exits with the code of what was
// written (kPackSuccess or kPackIncomplete); a comparison exits
// kDiffIncomplete.
int RunPacker(const std::vector<std::string>& arguments, console::Console& console,
              console::Console& errors, const core::CompressionLimits& limits = {});
// The same with no way to report a console whose write failed (tests).
int RunPacker(const std::vector<std::string>& arguments, console::Console& console,
              const core::CompressionLimits& limits = {});

}  // namespace packer

#endif  // QUORVANE_PACKER_PACK_RUN_H_
