// Any byte of any entry, read at once: what a mounted archive serves. A
// stored entry is read straight from the archive. A compressed one is
// inflated from the nearest checkpoint before the bytes asked for (the
// inflater's input position and its 32 KiB window, taken every few MiB of
// output the first time the entry is inflated that far), so that a read
// anywhere costs at most about one span of inflating once the entry has
// been passed over; recently inflated pieces are kept for the reads that
// follow. A small entry is inflated whole, by the fast inflater extracting
// uses, on its first read. A thread of the reader's own inflates ahead of
// the reads expected (see ReadAhead). Pieces and checkpoints share one
// bounded budget.
#ifndef QUORVANE_CORE_ENTRY_READER_H_
#define QUORVANE_CORE_ENTRY_READER_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "pak/byte_source.h"
#include "pak/pak_types.h"
#include "platform/outcome.h"

namespace core {

// How reading some of an entry's bytes ended.
enum class ReadEnd {
  kDone,         // all asked for, or fewer only because the entry ends
  kDamaged,      // the entry's data is short or broken where the bytes stop
  kCannotRead,   // the archive could not be read
  kOutOfMemory,  // no memory for the inflater or a piece
};

// `bytes` is how many bytes were copied out. kDamaged: the entry is short or
// broken at entry offset `offset + bytes`, and the bytes copied before it are
// those extracting the entry recovers (a read at or past the entry's size
// says kDamaged too, with no bytes, when the entry is damaged anywhere, so
// that a reader going to the end learns it). kCannotRead: a read of the
// archive came back short before the archive's end (pak::ByteSource says
// no reason, so `message` is empty); nothing of it is kept, and a later
// read tries again.
using ReadOutcome = platform::Outcome<ReadEnd>;

struct ReaderLimits {
  // Output bytes between checkpoints: a random read inflates half a span on
  // average. 1 MiB keeps a 4 KiB read of a big entry to a few milliseconds
  // (bench/entry_reads) for 32 KiB of window per MiB of entry.
  uint64_t checkpoint_span = 1u << 20;
  uint64_t cache_bytes = 64u << 20;  // inflated pieces and checkpoints together
  // Entries at most this big (and at most half the cache) are inflated
  // whole, by the fast inflater extraction uses, the first time a read
  // needs bytes of them; one that does not end cleanly at its declared
  // size goes the checkpointed way. Each read under way may hold the
  // pieces of one such entry beyond the cache.
  uint64_t whole_entry_bytes = 4u << 20;
};

// The entries of one archive, read at any offset. Thread-safe: any number of
// threads may call ReadAt at once, for the same entry or others.
class EntryReaders {
 public:
  // `archive` must outlive this, and its ReadAt be safe from several threads
  // at once (pak::ArchiveFile's and the memory sources' are).
  EntryReaders(pak::ByteSource& archive, ReaderLimits limits);
  ~EntryReaders();
  EntryReaders(const EntryReaders&) = delete;
  EntryReaders& operator=(const EntryReaders&) = delete;

  // Copies up to `count` bytes of entry `entry_index` (whose directory
  // record is `item`, in an archive of `method`, pak::kMethodStore or
  // pak::kMethodZlib) from `offset` into `out`. The entry holds at most
  // item.Size bytes: those extracting it writes.
  ReadOutcome ReadAt(size_t entry_index, const pak::TPAKItem& item, uint8_t method, uint64_t offset,
                     uint8_t* out, size_t count);

  // Asks for the first MiB of compressed entry `entry_index` (all of it
  // when it is inflated whole) to be inflated on a thread of the reader's
  // own, ahead of the read expected soon: the next file a copy of a folder
  // opens. A read that goes on from where the last read of an entry not
  // inflated whole stopped asks for the next MiB itself. Nothing is read
  // ahead unless the cache holds four times that much; what is read ahead
  // is kept in the cache as any piece is. A few requests wait at most, the
  // oldest dropped for a new one.
  void ReadAhead(size_t entry_index, const pak::TPAKItem& item, uint8_t method);
  // Returns once every read ahead asked for so far is done.
  void WaitForReadAhead();

  // The bytes held now for pieces, checkpoints and parked inflaters: at
  // most limits.cache_bytes once every read has returned (the reads under
  // way hold a piece and an inflater each beyond it).
  uint64_t MemoryHeld() const;

 private:
  struct State;
  class Ahead;
  std::unique_ptr<State> state_;
  std::unique_ptr<Ahead> ahead_;
};

}  // namespace core

#endif  // QUORVANE_CORE_ENTRY_READER_H_
