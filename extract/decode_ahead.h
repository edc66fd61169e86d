// Inflates the entries of a compressed archive on worker threads, ahead of
// the thread that writes the files, so that inflating the next entries
// overlaps writing this one. (Stored entries need no such help: copying
// them is no more work than writing them.) Workers only read the archive
// and inflate into memory; every file is still made, written and reported by the
// writer, entry by entry in directory order. What is held in memory stays
// within a fixed budget whatever sizes and counts the entries declare.
//
// Entries small enough are taken in runs: their stored bytes are read
// together where they lie together, and each is inflated whole by the
// fast one-call inflater, or, when that does not report a clean end, by
// zlib's streaming one, which decides what a damaged entry gives. Bigger
// entries are streamed by the fast streaming inflater and handed over in
// pieces as they come; where it gives up, zlib decides again: in the
// worker while nothing was handed over yet, else in the writer, from the
// entry's start.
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
#include "extract/decode_plan.h"
#include "pak/byte_source.h"
#include "pak/pak_types.h"

namespace codec {
class StreamInflater;
class WholeInflater;
}  // namespace codec

namespace extract {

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
  // None of them allocates, so running out of memory on the writer's path
  // is the writer's own. A worker that runs out of memory gives its job
  // up, and the writer inflates what is left of it itself, as it does every
  // entry when no worker is left.
  //
  // Waits for the next bytes of entry `index`: `size` bytes at `data`,
  // which stay there until the next call for the entry.
  Take Next(size_t index, const uint8_t*& data, size_t& size) noexcept;
  // After kEnd.
  Ending Ended(size_t index) noexcept;
  // The writer is done with entry `index`, whether or not it took all of
  // it; the rest is dropped and its worker stopped.
  void Finish(size_t index) noexcept;

 private:
  friend class PieceQueue;
  struct Piece;
  struct Entry;
  struct Job;
  class PieceSink;
  class JobEnd;

  void Work() noexcept;
  // The next job, charged and in the window; null when there is none left,
  // it is time to stop, or there was no memory to take one.
  std::shared_ptr<Job> TakeJob() noexcept;
  // Both false when memory ran out and the rest of the job is left to the
  // writer.
  bool DecodeRun(Job& job, codec::WholeInflater& inflater);
  bool DecodeStreamed(Job& job, codec::StreamInflater& inflater);
  // The worker is done with `job`, however it left it.
  void EndJob(Job& job) noexcept;
  // Waits for room for a piece of `count` bytes of the streamed `job` and
  // charges it; false if the writer is done with the job meanwhile.
  bool Reserve(Job& job, size_t count, std::unique_lock<std::mutex>& lock);
  Buffer TakeBuffer(size_t capacity);

  // The one account of what is held, with the lock held: `held_` is the
  // sum of what the jobs are charged.
  void Charge(Job& job, size_t count);
  void Release(Job& job, size_t count) noexcept;
  // Gives back a streamed piece and its charge.
  void GiveBack(Job& job, Piece& piece) noexcept;
  // Gives back everything `job` holds once both sides are done with it.
  void ReleaseAll(Job& job) noexcept;

  // The writer's current job, whose next entry is `index`, once a worker
  // has taken it; null when no worker is left to take it.
  Job* JobFor(size_t index, std::unique_lock<std::mutex>& lock) noexcept;

  pak::ByteSource& archive_;
  const pak::TPAKDirectory& items_;
  const DecodeLimits limits_;
  const uint64_t archive_size_;

  std::mutex mutex_;
  std::condition_variable workers_wake_;  // room was made, or it is time to stop
  std::condition_variable writer_wakes_;  // bytes or an ending were handed over
  BufferPool pool_;
  std::deque<std::shared_ptr<Job>> window_;  // taken and not finished, in order
  size_t next_index_ = 0;                    // where the next job is planned from
  size_t held_ = 0;                          // charged to the jobs, bytes and bookkeeping
  bool stopping_ = false;
  unsigned live_workers_ = 0;
  std::vector<std::thread> workers_;
};

}  // namespace extract

#endif  // QUORVANE_EXTRACT_DECODE_AHEAD_H_
