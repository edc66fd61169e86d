// A comparison of a folder with an old archive (--diff, or --dry-run with
// --base): for every name of either, in the packer's order, whether
// packing the folder would add it, remove it, change it, or find it as the
// archive holds it. Nothing is written.
#ifndef QUORVANE_PACKER_DIFF_RUN_H_
#define QUORVANE_PACKER_DIFF_RUN_H_

#include <cstdint>
#include <string>

#include "console/console.h"
#include "packer/base_archive.h"
#include "packer/compression_queue.h"
#include "packer/pack_options.h"
#include "packer/pack_transcript.h"

namespace packer {

// diff's 0 and 1 for "the same" and "differs", and 2 for trouble, would
// clash with the packer's own codes.
enum DiffExitCode {
  kDiffSame = 0,         // every file and folder is as the archive holds it
  kDiffNotCompared = 1,  // the archive or the folder could not be read at all
  kDiffIncomplete = 2,   // some file or folder could not be read: the answer is not known
  kDiffDiffers = 3,      // something was added, removed or changed
};

// What packing would do with one name.
enum class NameChange {
  kSame,
  kAdded,
  kRemoved,  // in the archive only, or left out of the packing (see the text)
  kChanged,
  kUnreadable,  // the file or folder could not be read: not known
  kLeftOut,     // in the folder only, and packing would leave it out
};

class DiffListener {
 public:
  virtual ~DiffListener() = default;
  // The old archive was opened, or not, and then nothing is compared.
  virtual void BaseOpened(const platform::Outcome<BaseArchive::Status>& opened, uint8_t method) = 0;
  // Name `number` (from 1) of `count`, `shown` as the user knows it, is
  // about to be compared (a big file takes a while).
  virtual void BeginRow(int64_t number, int64_t count, const std::string& shown) = 0;
  // Name `number` (from 1) of `count`: `name` as the archive holds it or
  // would, `shown` as the user knows it; `text` ends its line.
  virtual void Compared(int64_t number, int64_t count, const std::string& name,
                        const std::string& shown, NameChange change, const std::string& text) = 0;
};

struct DiffResult {
  bool compared = false;
  // Why not: the folder could not be listed ("" when the old archive's
  // status said it).
  std::string folder_error;
  bool out_of_memory = false;  // the old archive's directory or a comparison
  DiffCounts counts;
};

// Compares options.folder with the archive options.base, telling each
// name to `listener`. Throws std::bad_alloc when memory runs out.
DiffResult CompareFolder(const PackOptions& options, const CompressionLimits& limits,
                         DiffListener& listener);

DiffExitCode RunDiff(const PackOptions& options, console::Console& console,
                     const CompressionLimits& limits);

}  // namespace packer

#endif  // QUORVANE_PACKER_DIFF_RUN_H_
