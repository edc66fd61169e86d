// Packing a folder: the folder walk, then every entry in turn into a
// temporary archive that replaces the archive only when complete. What
// becomes of the old archive and of each entry is told to a listener: the
// packer's transcript, or the library's report.
#ifndef QUORVANE_PACKER_FOLDER_PACKER_H_
#define QUORVANE_PACKER_FOLDER_PACKER_H_

#include <cstdint>
#include <string>

#include "packer/base_archive.h"
#include "packer/compression_queue.h"
#include "packer/pack_options.h"
#include "packer/source_tree.h"

namespace packer {

// What became of one entry, and the text that ends its line.
struct EntryResult {
  enum Kind {
    kPacked,
    kUnchanged,
    kLeftOut,
    kTemporary,  // left out, and not counted: as if it were not there
    kArchiveFailed,
    kOutOfMemory,  // the run ends, the entry's line unfinished
  } kind;
  std::string text;
};

class PackListener {
 public:
  virtual ~PackListener() = default;
  // The old archive (--base) was opened, or not, and then the run ends
  // with nothing written.
  virtual void BaseOpened(const platform::Outcome<BaseArchive::Status>& opened, uint8_t method) = 0;
  // Around entry `number` (from 1) of `count`.
  virtual void BeginEntry(int64_t number, int64_t count, const PackSource& source) = 0;
  virtual void EndEntry(const PackSource& source, const EntryResult& result) = 0;
};

struct PackResult {
  bool written = false;
  // Why the archive was not written; "" when the old archive's or an
  // entry's result says it.
  std::string reason;
  bool folder_unreadable = false;  // the folder itself could not be listed: `reason` says why
  uint64_t packed = 0;             // entries in the archive
  uint64_t entries = 0;            // files and folders found, leftovers of ours not counted
  uint64_t unchanged = 0;          // taken from the old archive as they were
};

// Packs options.folder into options.archive. Memory running out where the
// run can say so ends it with the reason kOutOfMemory, nothing written; a
// std::bad_alloc from elsewhere, and whatever the listener throws, pass
// through.
PackResult PackFolder(const PackOptions& options, const CompressionLimits& limits,
                      PackListener& listener);

}  // namespace packer

#endif  // QUORVANE_PACKER_FOLDER_PACKER_H_
