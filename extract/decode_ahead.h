// Inflates the entries of a compressed archive on worker threads, ahead of
// the thread that writes the files, so that inflating the next entries
// overlaps writing this one. (Stored entries need no such help: copying
// them is no more work than writing them.) Workers only read the archive
// and inflate into memory; every file is still made, written and reported by the
// writer, entry by entry in directory order. What is held in memory stays
// within a fixed budget whatever sizes the entries declare.
//
// Entries small enough are taken in runs: their stored bytes are read
// together where they lie together, and each is inflated whole by the
// fast one-call inflater, or, when that does not report a clean end, by
// the streaming one, which decides what a damaged entry gives. Bigger
// entries are streamed and handed over in pieces as they come.
#ifndef QUORVANE_EXTRACT_DECODE_AHEAD_H_
#define QUORVANE_EXTRACT_DECODE_AHEAD_H_

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "extract/buffer_pool.h"
#include "pak/byte_source.h"
#include "pak/pak_types.h"

namespace extract {

class WholeInflater;

// How an entry is inflated; the limits keep the memory held bounded.
struct DecodeLimits {
  size_t whole_entry = 4 << 20;  // larger entries (either side) are streamed
  size_t run = 2 << 20;          // the most a run of whole entries holds
  size_t run_entries = 1024;     // and the most entries in it
  size_t piece = 1 << 20;        // streamed bytes are handed over in pieces
  size_t budget = 16 << 20;      // inflated and read bytes held at once
  size_t head_queue = 4 << 20;   // more allowed for the entry the writer waits on
  size_t spare = 8 << 20;        // buffers kept for use again
};

class DecodeAhead {
 public:
  enum class Take {
    kPiece,  // the next bytes of the entry
    kEnd,    // all of them were taken; Ended() tells how the stream ended
    kRedo,   // the worker gave up (memory): the writer must inflate it itself
  };
  struct Ending {
    bool stream_end = false;  // the stream ended and its checksum matched
    uint64_t produced = 0;    // bytes handed over
  };

  // Starts up to `workers` threads on the entries of `items`, of a
  // compressed archive, for which Decodes is true. With no thread started,
  // Decodes is false for all.
  DecodeAhead(pak::ByteSource& archive, const pak::TPAKDirectory& items, unsigned workers,
              DecodeLimits limits = {});
  // Stops the workers; whatever they hold is dropped.
  ~DecodeAhead();
  DecodeAhead(const DecodeAhead&) = delete;
  DecodeAhead& operator=(const DecodeAhead&) = delete;

  // Whether entry `index` is inflated by the workers: a file with a safe
  // name.
  bool Decodes(size_t index) const;

  // For the writer, on the entries Decodes is true for, in directory order.
  // Waits for the next bytes of entry `index`: `size` bytes at `data`,
  // which stay there until the next call for the entry.
  Take Next(size_t index, const uint8_t*& data, size_t& size);
  // After kEnd.
  Ending Ended(size_t index);
  // The writer is done with entry `index`, whether or not it took all of
  // it; the rest is dropped and its worker stopped.
  void Finish(size_t index);

 private:
  friend class PieceQueue;
  struct Piece;
  struct Entry;
  struct Job;
  class PieceSink;

  void Work();
  bool Wanted(size_t index) const;
  bool Whole(const pak::TPAKItem& item) const;
  std::shared_ptr<Job> TakeJob();
  void DecodeRun(Job& job, WholeInflater& inflater);
  void DecodeStreamed(Job& job);
  // Waits for room for `count` more bytes of `job`; false if it was
  // cancelled meanwhile.
  bool Reserve(Job& job, size_t count, std::unique_lock<std::mutex>& lock);
  Buffer TakeBuffer(size_t capacity);
  // Gives back the writer's current piece of `entry`; with the lock held.
  void DropCurrent(Job& job, Entry& entry);
  // The writer's current job and entry, once a worker has taken it.
  Entry* EntryFor(size_t index, std::unique_lock<std::mutex>& lock);
  // How many of the archive's bytes the entry's stream takes, cut at the
  // end of the archive.
  size_t InputSize(const pak::TPAKItem& item) const;

  pak::ByteSource& archive_;
  const pak::TPAKDirectory& items_;
  const DecodeLimits limits_;
  const uint64_t archive_size_;

  std::mutex mutex_;
  std::condition_variable workers_wake_;  // room was made, or it is time to stop
  std::condition_variable writer_wakes_;  // bytes or an ending were handed over
  BufferPool pool_;
  std::deque<std::shared_ptr<Job>> window_;  // taken and not finished, in order
  size_t next_index_ = 0;                    // where workers look for the next job
  size_t reserved_ = 0;                      // bytes held, or about to be
  bool stopping_ = false;
  unsigned live_workers_ = 0;
  std::vector<std::thread> workers_;
};

}  // namespace extract

#endif  // QUORVANE_EXTRACT_DECODE_AHEAD_H_
