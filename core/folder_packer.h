// Packing a folder: the folder walk, then every entry in turn into a
// temporary archive that replaces the archive only when complete. What
// becomes of the old archive and of each entry is told to a listener (the
// packer's transcript, or the library's report) as typed records.
#ifndef QUORVANE_CORE_FOLDER_PACKER_H_
#define QUORVANE_CORE_FOLDER_PACKER_H_

#include <cstdint>
#include <string>

#include "core/base_archive.h"
#include "core/compression_queue.h"
#include "core/pack_records.h"
#include "core/source_tree.h"

namespace core {

class PackListener {
 public:
  virtual ~PackListener() = default;
  // The old archive (--base) was opened, or not, and then the run ends
  // with nothing written.
  virtual void BaseOpened(const platform::Outcome<BaseArchive::Status>& opened, uint8_t method) = 0;
  // Around entry `number` (from 1) of `count`.
  virtual void BeginEntry(int64_t number, int64_t count, const PackSource& source) = 0;
  // Never told kOutOfMemory: the run ends then, with nothing more told.
  // kStop ends the run, nothing written.
  virtual Next EndEntry(const PackSource& source, const EntryOutcome& outcome) = 0;
};

// Packs settings.folder into settings.archive. Memory running out where
// the run can say so ends it kOutOfMemory, nothing written; a
// std::bad_alloc from elsewhere, and whatever the listener throws, pass
// through (the archive under way is discarded).
PackResult PackFolder(const PackSettings& settings, const CompressionLimits& limits,
                      PackListener& listener);

}  // namespace core

#endif  // QUORVANE_CORE_FOLDER_PACKER_H_
