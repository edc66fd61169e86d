// Turns one directory entry into a file under the archive's output folder.
#ifndef QUORVANE_EXTRACT_ARCHIVE_EXTRACTOR_H_
#define QUORVANE_EXTRACT_ARCHIVE_EXTRACTOR_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "codec/entry_sink.h"
#include "codec/extract_buffers.h"
#include "extract/decode_ahead.h"
#include "extract/stdout_filter.h"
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

class FolderMaker;
class ReadAhead;
class RunArchives;

// How copying an entry's bytes ended; `bytes`: those written.
enum class CopyEnd {
  kComplete,    // every byte wanted was written
  kIncomplete,  // the data was short or broken
  kSinkFailed,
  kOutOfMemory,  // `fault_address` says where
  kRedo,         // the bytes inflated ahead could not all be had
};
using CopyResult = platform::Outcome<CopyEnd>;

// Where the entries' bytes go.
enum class Destination {
  kFiles,    // each into its file below the prefix, its folders made
  kStdout,   // one after another to standard output; no folders
  kNowhere,  // read and inflated only, to check them
};

struct ExtractSettings {
  Destination destination = Destination::kFiles;
  // A file (or anything) already at an entry's place stays as it is.
  bool keep_existing = false;
  // A file or link at an entry's place whose bytes are not the entry's is
  // renamed to its backup name rather than replaced (keep_existing wins).
  bool back_up_old = false;
  // Files no entry may replace: the archives of the run.
  const RunArchives* archives = nullptr;
  // For kStdout: what the bytes become before they are written; they go
  // out as they are when null.
  StdoutFilter* stdout_filter = nullptr;
};

// Extracts the entries of one archive, one at a time in directory order,
// each to `prefix` followed by its name. A file keeps at most Size bytes:
// stored entries give their first Size bytes, compressed ones what their
// stream inflates to. Meanwhile, for a compressed archive, worker threads
// inflate the next entries into memory; and each folder is made once.
class ArchiveExtractor {
 public:
  // `workers` threads inflate ahead; with none, every entry is read and
  // inflated by the calling thread as it comes (always so to standard
  // output). An entry that would replace one of `settings.archives` is
  // refused.
  ArchiveExtractor(pak::ByteSource& archive, uint8_t method, const pak::TPAKDirectory& items,
                   std::string prefix, unsigned workers, DecodeLimits limits = {},
                   ExtractSettings settings = {});
  ~ArchiveExtractor();
  ArchiveExtractor(const ArchiveExtractor&) = delete;
  ArchiveExtractor& operator=(const ArchiveExtractor&) = delete;

  // Entry `index` of the directory; called for each entry in turn.
  EntryOutcome ExtractEntry(size_t index);

 private:
  // Entry `index`'s bytes come from `decode` when it is not null (the
  // workers inflated them ahead), else they are read and inflated here.
  EntryOutcome WriteEntryFile(size_t index, DecodeAhead* decode, const std::string& path);
  EntryOutcome WriteEntryToStdout(size_t index);
  EntryOutcome TestEntry(size_t index, DecodeAhead* decode);
  // Copies the bytes to `sink`; when the workers give up part way they are
  // read here after all, and `start_again` must first make the sink fresh.
  template <typename StartAgain>
  CopyResult CopyEntry(size_t index, DecodeAhead* decode, codec::EntrySink& sink,
                       StartAgain start_again);

  pak::ByteSource& archive_;
  const uint8_t method_;
  const pak::TPAKDirectory& items_;
  const std::string prefix_;
  const ExtractSettings settings_;
  codec::ExtractBuffers buffers_;
  std::vector<uint8_t> compare_buffer_;  // for files already at entries' places
  std::unique_ptr<FolderMaker> folders_;
  std::unique_ptr<DecodeAhead> decode_;    // for compressed archives
  std::unique_ptr<ReadAhead> read_ahead_;  // for stored ones
};

}  // namespace extract

#endif  // QUORVANE_EXTRACT_ARCHIVE_EXTRACTOR_H_
