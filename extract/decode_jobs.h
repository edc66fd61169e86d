// The jobs the decode-ahead workers (decode_worker.h) take, in directory
// order, and hand over to the writer, with the one account of the memory
// they hold. The mutex here guards every job's handing over and the
// account; the workers and the writer call in without it.
#ifndef QUORVANE_EXTRACT_DECODE_JOBS_H_
#define QUORVANE_EXTRACT_DECODE_JOBS_H_

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "extract/buffer_pool.h"
#include "extract/decode_plan.h"
#include "pak/pak_types.h"
#include "platform/mutex.h"

namespace extract {

enum class DecodeTake {
  kPiece,  // the next bytes of the entry
  kEnd,    // all of them were taken; Ended() tells how the stream ended
  kRedo,   // the worker gave up (memory): the writer must inflate it itself
};

struct DecodeEnding {
  bool stream_end = false;  // the stream ended and its checksum matched
  uint64_t produced = 0;    // bytes handed over
};

// Streamed bytes handed over, in a buffer of their own.
struct DecodedPiece {
  Buffer owned;
  size_t size = 0;
};

// Pieces in the order they came. A vector, which costs nothing until used,
// rather than a deque, which allocates at once.
class PieceQueue {
 public:
  bool empty() const { return head_ == pieces_.size(); }
  // Throws std::bad_alloc with `piece` left as it was.
  void push_back(DecodedPiece&& piece) { pieces_.push_back(std::move(piece)); }
  DecodedPiece pop_front() {
    DecodedPiece piece = std::move(pieces_[head_]);
    if (++head_ == pieces_.size()) clear();
    return piece;
  }
  void clear() {
    pieces_.clear();
    head_ = 0;
  }

 private:
  std::vector<DecodedPiece> pieces_;
  size_t head_ = 0;
};

class DecodeJobs {
 public:
  struct Entry {
    explicit Entry(size_t entry) : index(entry) {}
    size_t index;
    size_t offset = 0;  // where a run's entry lies in its output
    DecodeEnding ending;
    bool done = false;    // inflated, or given up
    bool redo = false;    // given up: the writer inflates it itself
    bool handed = false;  // a run's entry was handed to the writer
  };

  // A run is its worker's alone until the worker ends it (EndJob): the
  // entries' endings and the run's bytes are written without the mutex,
  // and the writer reads them only once it is ended. Everything else that
  // changes is touched with the mutex held: the fields marked with it.
  struct Job {
    // `jobs_mutex` is the mutex of the DecodeJobs the job belongs to.
    Job(const JobPlan& plan, platform::Mutex& jobs_mutex);
    platform::Mutex& mutex;
    std::vector<Entry> entries;
    const bool streamed;
    const uint64_t input_start;
    const uint64_t input_end;
    const size_t output_size;
    // The part of the charge given back with the input.
    size_t input_charge GUARDED_BY(mutex);
    size_t writer_at GUARDED_BY(mutex) = 0;  // entries before it are finished by the writer
    Buffer input;                            // a run's stored bytes, while it is inflated
    Buffer output;                           // a run's inflated bytes
    // A streamed entry's pieces, handed over and not taken.
    PieceQueue pieces GUARDED_BY(mutex);
    DecodedPiece current GUARDED_BY(mutex);    // the streamed piece the writer has
    size_t queued GUARDED_BY(mutex) = 0;       // the charge of `pieces`
    size_t charged GUARDED_BY(mutex) = 0;      // its part of held_
    bool finished GUARDED_BY(mutex) = false;   // the worker is done with it
    bool cancelled GUARDED_BY(mutex) = false;  // the writer is done with it
  };

  // The jobs of the entries of `items`, of a compressed archive of
  // `archive_size` bytes, for which IsDecodedAhead is true.
  DecodeJobs(const pak::TPAKDirectory& items, uint64_t archive_size, DecodeLimits limits);
  DecodeJobs(const DecodeJobs&) = delete;
  DecodeJobs& operator=(const DecodeJobs&) = delete;

  const pak::TPAKDirectory& items() const { return items_; }
  uint64_t archive_size() const { return archive_size_; }
  size_t piece_size() const { return limits_.piece; }
  const DecodeLimits& limits() const { return limits_; }

  // A worker is about to start, or has left (done, stopped, or out of
  // memory); the writer waits for jobs only while one is at work.
  void WorkerStarts() EXCLUDES(mutex_);
  void WorkerLeaves() noexcept EXCLUDES(mutex_);
  // Cancels every job and tells the workers to stop.
  void Stop() noexcept EXCLUDES(mutex_);

  // For the workers. The next job, charged and in the window; null when
  // there is none left, it is time to stop, or there was no memory to take
  // one.
  std::shared_ptr<Job> TakeJob() noexcept EXCLUDES(mutex_);
  // A buffer of `capacity` bytes for a run; none for 0.
  Buffer TakeBuffer(size_t capacity) EXCLUDES(mutex_);
  // Waits for room for a piece of the streamed `job`, charges it and puts
  // a buffer for it in `piece`; false if the writer is done with the job
  // meanwhile, or it is time to stop. Throws std::bad_alloc with nothing
  // charged.
  bool TakePiece(Job& job, DecodedPiece& piece) EXCLUDES(mutex_);
  // Hands `piece` over to the writer and leaves it empty; false, with
  // `piece` as it was, if the writer is done with the job.
  bool HandPiece(Job& job, DecodedPiece& piece) EXCLUDES(mutex_);
  // Gives back a piece not handed over, and its charge.
  void GiveBackPiece(Job& job, DecodedPiece& piece) noexcept EXCLUDES(mutex_);
  // The streamed entry of `job` ended as `ending` with all its bytes
  // handed over.
  void EndStreamed(Job& job, DecodeEnding ending) EXCLUDES(mutex_);
  // The worker is done with `job`, however it left it: what it did not
  // end is the writer's to redo, and the writer is told.
  void EndJob(Job& job) noexcept EXCLUDES(mutex_);

  // For the writer: see DecodeAhead.
  DecodeTake Next(size_t index, const uint8_t*& data, size_t& size) noexcept EXCLUDES(mutex_);
  DecodeEnding Ended(size_t index) noexcept EXCLUDES(mutex_);
  void Finish(size_t index) noexcept EXCLUDES(mutex_);

 private:
  // Waits for room for `count` bytes of the streamed `job` and charges
  // them; false if the writer is done with the job meanwhile.
  bool Reserve(Job& job, size_t count, platform::MutexLock& lock) REQUIRES(mutex_);
  // The one account of what is held: `held_` is the sum of what the jobs
  // are charged.
  void Charge(Job& job, size_t count) REQUIRES(mutex_);
  void Release(Job& job, size_t count) noexcept REQUIRES(mutex_);
  // Gives back a streamed piece and its charge.
  void GiveBack(Job& job, DecodedPiece& piece) noexcept REQUIRES(mutex_);
  // Gives back the pieces handed over and not taken.
  void DropPieces(Job& job) noexcept REQUIRES(mutex_);
  // Gives back everything `job` holds once both sides are done with it.
  void ReleaseAll(Job& job) noexcept REQUIRES(mutex_);
  // Tells the thread-safety analysis that `job`'s mutex, which is mutex_,
  // is held.
  void Guarded(const Job& job) const REQUIRES(mutex_) ASSERT_CAPABILITY(job.mutex);
  // The writer's current job, whose next entry is `index`, once a worker
  // has taken it; null when no worker is left to take it.
  Job* JobFor(size_t index, platform::MutexLock& lock) noexcept REQUIRES(mutex_);

  const pak::TPAKDirectory& items_;
  const uint64_t archive_size_;
  const DecodeLimits limits_;

  platform::Mutex mutex_;
  std::condition_variable workers_wake_;  // room was made, or it is time to stop
  std::condition_variable writer_wakes_;  // bytes or an ending were handed over
  BufferPool pool_ GUARDED_BY(mutex_);
  // Taken and not finished, in order.
  std::deque<std::shared_ptr<Job>> window_ GUARDED_BY(mutex_);
  size_t next_index_ GUARDED_BY(mutex_) = 0;  // where the next job is planned from
  size_t held_ GUARDED_BY(mutex_) = 0;        // charged to the jobs, bytes and bookkeeping
  bool stopping_ GUARDED_BY(mutex_) = false;
  unsigned live_workers_ GUARDED_BY(mutex_) = 0;
};

}  // namespace extract

#endif  // QUORVANE_EXTRACT_DECODE_JOBS_H_
