// An entry's bytes copied out of the archive, and its file ended as the
// copy's end asks: the steps the extractor takes for every entry, on the
// main thread or on one that makes files ahead (file_makers.h).
#ifndef QUORVANE_EXTRACT_ENTRY_FILE_H_
#define QUORVANE_EXTRACT_ENTRY_FILE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "codec/entry_sink.h"
#include "codec/extract_buffers.h"
#include "pak/byte_source.h"
#include "pak/pak_types.h"
#include "platform/outcome.h"

namespace extract {

// How extracting one entry ended. The facts an extraction gives beside the
// end state are end states of their own (a backup made, the old file
// kept), so that one value says all of it.
enum class EntryEnd {
  kDone,            // all Size bytes written
  kDoneBackedUp,    // kDone, and the file or link that was at the entry's place was
                    // renamed first: `message` is its new name (its last component)
  kFolder,          // a folder entry: its folders stand (made, or there already), no file
  kUnsafePath,      // the name reaches out of the output folder: nothing made
  kDamaged,         // the data was short or broken; what could be had is written where
                    // nothing was
  kDamagedOldKept,  // the data was short or broken, and what was at the entry's place
                    // stays as it was
  kWriteError,      // the output file, or a folder on its path, could not be made or
                    // written: `message` is the system's reason, `error_number`
                    // its number (0 for a refusal of the program's own)
  kExists,          // something is at the entry's place, and existing files are kept
  kOutOfMemory,     // memory ran out (`fault_address` says where): the run ends
};
// `bytes`: those in the output file (or written, or checked).
using EntryOutcome = platform::Outcome<EntryEnd>;

// How copying an entry's bytes ended; `bytes`: those written.
enum class CopyEnd {
  kComplete,    // every byte wanted was written
  kIncomplete,  // the data was short or broken
  kSinkFailed,
  kOutOfMemory,  // `fault_address` says where
  kRedo,         // the bytes inflated ahead could not all be had
};
using CopyResult = platform::Outcome<CopyEnd>;

class OutputFile;
class ReadAhead;

// A stored entry's first Size bytes, through `buffer`.
CopyResult CopyStored(pak::ByteSource& archive, const pak::TPAKItem& item, codec::EntrySink& sink,
                      std::vector<uint8_t>& buffer);
// The same, an entry the read-ahead's block serves written from there.
CopyResult CopyStored(ReadAhead& archive, const pak::TPAKItem& item, codec::EntrySink& sink,
                      std::vector<uint8_t>& buffer);
// A compressed entry's bytes, inflated here.
CopyResult CopyInflated(pak::ByteSource& archive, const pak::TPAKItem& item, codec::EntrySink& sink,
                        codec::ExtractBuffers& buffers);

CopyEnd CompleteIf(bool complete);
EntryOutcome WriteError(platform::Status reason);
EntryOutcome OutOfMemory(const CopyResult& copy);
// Done or damaged, for a copy that neither failed nor ran out of memory.
EntryOutcome CopiedOutcome(const CopyResult& copy);

// Ends `file`, opened and given the entry's bytes as `copy` says: it is
// discarded where the entry cannot be written, or is damaged and
// something was there (which stays as it was), else committed.
EntryOutcome EndEntryFile(OutputFile& file, const CopyResult& copy);

}  // namespace extract

#endif  // QUORVANE_EXTRACT_ENTRY_FILE_H_
