// Turns one directory entry into a file under the archive's output folder.
#ifndef QUORVANE_EXTRACT_ARCHIVE_EXTRACTOR_H_
#define QUORVANE_EXTRACT_ARCHIVE_EXTRACTOR_H_

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "codec/entry_sink.h"
#include "codec/extract_buffers.h"
#include "extract/decode_ahead.h"
#include "extract/entry_file.h"
#include "extract/place_key.h"
#include "extract/stdout_filter.h"
#include "pak/byte_source.h"
#include "pak/pak_types.h"
#include "platform/outcome.h"

namespace extract {

class FileJob;
class FileMakers;
class FolderMaker;
class ReadAhead;
class RunArchives;
struct MakerSpace;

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
  // For kFiles: files may be made ahead of their entries' turn, by as many
  // threads as inflate ahead (see ArchiveExtractor). For a caller that
  // takes every entry in turn, shows no entry's progress while its file is
  // made, and does not stop before the last.
  bool make_ahead = false;
};

// Extracts the entries of one archive, in directory order, each to
// `prefix` followed by its name. A file keeps at most Size bytes: stored
// entries give their first Size bytes, compressed ones what their stream
// inflates to. Meanwhile, for a compressed archive, worker threads inflate
// the next entries into memory; and each folder is made once.
//
// With make_ahead, the files of the next entries are made meanwhile on
// threads of their own (file_makers.h): stored entries, and compressed ones
// small enough (kSmallInflated) that inflating them costs less than making
// them. The calling thread still takes each entry's outcome at its turn,
// and decides ahead of it, in directory order, what may be made before
// its turn and what may not:
// - it makes every entry's folders itself, in directory order, before the
//   entry is handed on: a folder stands before anything in it is made;
// - an entry whose place, or a folder on its way, is the place of an
//   entry under way (handed on, or waiting for its turn) is not taken
//   ahead until that one's turn is over (place_key.h): so of two entries of
//   one place the later is made last, and stands; a file where a later
//   entry's folder must go is there before that folder is asked for, so
//   the later entry meets it as it would one entry after the other;
// - a thread makes a file only where nothing is at its place (an
//   exclusive create): an entry that finds something there is left to its
//   turn, where the calling thread decides as without threads (-n, the
//   archives of the run, the bytes compared, --backup, a damaged entry
//   leaving what is there as it was). Everything that changes something
//   already there is thus done in directory order, by one thread, and what
//   a thread makes where nothing was cannot change what another entry
//   finds, but for the names below;
// - an entry whose place its bytes cannot tell (a byte of 128 or more, a
//   '~': file systems that fold case, backup and short names; see
//   place_key.h), or whose folders go through a symbolic link already in
//   the output folder (where another name may lead too), is made alone:
//   taken when every entry before it is done, by the calling thread at its
//   turn, and nothing after it is taken before that;
// - a file being made is registered, as a temporary file is, until it is
//   whole: an interrupt removes it, whichever thread makes it (see
//   platform/temporary_files.h).
// The outcome of every entry is thus the one it has without threads, and
// so is the tree. Entries after one the caller stops at may have been made
// whole, which is why make_ahead is for callers that never stop early.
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

  // Entry `index` of the directory; called for each entry in turn (with
  // make_ahead, from the first).
  EntryOutcome ExtractEntry(size_t index);

  // Compressed entries no bigger than this, stored and inflated, are made
  // ahead: past a few KiB, inflating them costs more than making them.
  static constexpr size_t kSmallInflated = 16 << 10;

 private:
  // An entry taken ahead of its turn.
  struct Taken {
    enum class Kind {
      kDecided,  // `outcome` is its outcome
      kHanded,   // to the file makers, in `job` at `at`
      kAtTurn,   // its folders made, its file is made at its turn here
      kAlone,    // made at its turn here, folders and all
    };
    size_t index = 0;
    Kind kind = Kind::kDecided;
    EntryOutcome outcome{EntryEnd::kDone};
    std::string path;  // but of one handed over: the job holds it
    std::shared_ptr<FileJob> job;
    size_t at = 0;
    std::optional<uint64_t> place;  // among the places under way
  };

  // Extracts entry `index` here, as without making ahead.
  EntryOutcome ExtractHere(size_t index);
  // Takes the next entries ahead, as many as may be.
  void TakeAhead();
  // Takes entry `index` ahead, adding its file to `job` (made when null)
  // if the makers make it; false when it must wait.
  bool TakeOne(size_t index, std::shared_ptr<FileJob>& job);
  EntryOutcome AtTurn(Taken& taken);
  // What a file maker does with entry `index`.
  std::optional<EntryOutcome> MakeAhead(size_t index, const std::string& path,
                                        MakerSpace& space) const;
  bool MadeAhead(const pak::TPAKItem& item) const;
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
  // Making ahead: the entries taken and not yet at their turn, in order.
  std::deque<Taken> taken_;
  size_t next_to_take_ = 0;
  PlacesUnderWay under_way_;
  bool alone_taken_ = false;  // nothing more is taken until its turn is over
  // Last, so that its threads stop before what they use goes.
  std::unique_ptr<FileMakers> makers_;
};

}  // namespace extract

#endif  // QUORVANE_EXTRACT_ARCHIVE_EXTRACTOR_H_
