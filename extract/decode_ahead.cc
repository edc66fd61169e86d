#include "extract/decode_ahead.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "codec/extract_buffers.h"
#include "codec/fast_inflate.h"
#include "codec/whole_inflate.h"
#include "codec/worker_inflate.h"
#include "platform/worker_thread.h"

namespace extract {

// Streamed bytes handed over, in a buffer of their own.
struct DecodeAhead::Piece {
  Buffer owned;
  size_t size = 0;
};

// Pieces in the order they came. A vector, which costs nothing until used,
// rather than a deque, which allocates at once.
class PieceQueue {
 public:
  bool empty() const { return head_ == pieces_.size(); }
  // Throws std::bad_alloc with `piece` left as it was.
  void push_back(DecodeAhead::Piece&& piece) { pieces_.push_back(std::move(piece)); }
  DecodeAhead::Piece pop_front() {
    DecodeAhead::Piece piece = std::move(pieces_[head_]);
    if (++head_ == pieces_.size()) clear();
    return piece;
  }
  void clear() {
    pieces_.clear();
    head_ = 0;
  }

 private:
  std::vector<DecodeAhead::Piece> pieces_;
  size_t head_ = 0;
};

struct DecodeAhead::Entry {
  explicit Entry(size_t entry) : index(entry) {}
  size_t index;
  size_t offset = 0;  // where a run's entry lies in its output
  Ending ending;
  bool done = false;    // inflated, or given up
  bool redo = false;    // given up: the writer inflates it itself
  bool handed = false;  // a run's entry was handed to the writer
};

struct DecodeAhead::Job {
  explicit Job(const JobPlan& plan)
      : streamed(plan.streamed),
        input_start(plan.input_start),
        input_end(plan.input_end),
        output_size(plan.output_size),
        input_charge(static_cast<size_t>(plan.input_end - plan.input_start)) {
    entries.reserve(plan.entries.size());
    for (const size_t index : plan.entries) entries.emplace_back(index);
  }
  std::vector<Entry> entries;
  const bool streamed;
  const uint64_t input_start;
  const uint64_t input_end;
  const size_t output_size;
  size_t input_charge;     // the part of the charge given back with the input
  size_t writer_at = 0;    // entries before it are finished by the writer
  Buffer input;            // a run's stored bytes, while it is inflated
  Buffer output;           // a run's inflated bytes
  PieceQueue pieces;       // a streamed entry's pieces, handed over and not taken
  Piece current;           // the streamed piece the writer has
  size_t queued = 0;       // the charge of `pieces`
  size_t charged = 0;      // its part of held_
  bool finished = false;   // the worker is done with it
  bool cancelled = false;  // the writer is done with it
};

// Hands streamed bytes over in pieces, each charged before it is filled.
class DecodeAhead::PieceSink : public codec::RestartableSink {
 public:
  PieceSink(DecodeAhead& owner, Job& job) : owner_(owner), job_(job) {}
  ~PieceSink() override {
    if (piece_.owned.capacity() == 0) return;
    std::lock_guard<std::mutex> lock(owner_.mutex_);
    owner_.GiveBack(job_, piece_);
  }
  PieceSink(const PieceSink&) = delete;
  PieceSink& operator=(const PieceSink&) = delete;

  bool Write(const uint8_t* data, size_t count) override {
    const size_t capacity = owner_.limits_.piece;
    while (count != 0) {
      if (piece_.owned.capacity() == 0) {
        std::unique_lock<std::mutex> lock(owner_.mutex_);
        if (!owner_.Reserve(job_, capacity, lock)) return false;
        try {
          piece_.owned = owner_.pool_.Take(capacity);
        } catch (...) {
          owner_.Release(job_, capacity);
          throw;
        }
      }
      const size_t n = std::min(count, capacity - piece_.size);
      std::memcpy(piece_.owned.data() + piece_.size, data, n);
      piece_.size += n;
      data += n;
      count -= n;
      if (piece_.size == capacity && !Hand()) return false;
    }
    return true;
  }

  // Hands over what is in the current piece; false if the writer is done
  // with the entry.
  bool Hand() {
    if (piece_.owned.capacity() == 0) return true;
    std::lock_guard<std::mutex> lock(owner_.mutex_);
    if (job_.cancelled) return false;  // the destructor gives the piece back
    job_.pieces.push_back(std::move(piece_));
    job_.queued += owner_.limits_.piece;
    piece_ = Piece{};
    handed_any_ = true;
    owner_.writer_wakes_.notify_one();
    return true;
  }

  // Begins the entry again, unless bytes have gone to the writer, past
  // taking back.
  bool Restart() override {
    if (handed_any_) return false;
    piece_.size = 0;
    return true;
  }

 private:
  DecodeAhead& owner_;
  Job& job_;
  Piece piece_;
  bool handed_any_ = false;
};

// However a worker leaves a job (done, stopped, out of memory), the job is
// ended: what is left of it is the writer's to redo, and the writer, which
// may be waiting on it, is told.
class DecodeAhead::JobEnd {
 public:
  JobEnd(DecodeAhead& owner, Job& job) : owner_(owner), job_(job) {}
  ~JobEnd() { owner_.EndJob(job_); }
  JobEnd(const JobEnd&) = delete;
  JobEnd& operator=(const JobEnd&) = delete;

 private:
  DecodeAhead& owner_;
  Job& job_;
};

DecodeAhead::DecodeAhead(pak::ByteSource& archive, const pak::TPAKDirectory& items,
                         unsigned workers, DecodeLimits limits)
    : archive_(archive),
      items_(items),
      limits_(limits),
      archive_size_(archive.Size()),
      pool_(limits.spare) {
  try {
    workers_.reserve(workers);
  } catch (...) {
    return;  // no workers: the writer reads every entry itself
  }
  for (unsigned i = 0; i < workers; ++i) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++live_workers_;
    try {
      workers_.push_back(platform::StartWorkerThread([this] { Work(); }));
    } catch (...) {
      // Fewer threads, or none: the writer reads what is not taken.
      --live_workers_;
      break;
    }
  }
}

DecodeAhead::~DecodeAhead() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    for (const std::shared_ptr<Job>& job : window_) job->cancelled = true;
  }
  workers_wake_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

bool DecodeAhead::Decodes(size_t index) const {
  return !workers_.empty() && IsDecodedAhead(items_[index]);
}

void DecodeAhead::Work() noexcept {
  try {
    codec::WholeInflater inflater;
    codec::StreamInflater stream_inflater;
    while (const std::shared_ptr<Job> job = TakeJob()) {
      const JobEnd end(*this, *job);
      if (!(job->streamed ? DecodeStreamed(*job, stream_inflater) : DecodeRun(*job, inflater))) {
        break;
      }
    }
  } catch (...) {
    // Out of memory, most likely. The job in hand is the writer's to redo
    // (see JobEnd); the rest, and the memory, are left to the other
    // workers and the writer, the way every entry is when no worker is left.
  }
  std::lock_guard<std::mutex> lock(mutex_);
  --live_workers_;
  writer_wakes_.notify_all();
}

std::shared_ptr<DecodeAhead::Job> DecodeAhead::TakeJob() noexcept {
  std::unique_lock<std::mutex> lock(mutex_);
  try {
    JobPlan plan;
    size_t planned_from = 0;
    bool planned = false;
    for (;;) {
      if (stopping_) return nullptr;
      if (!planned || planned_from != next_index_) {
        plan = PlanJob(items_, archive_size_, next_index_, limits_);
        planned_from = next_index_;
        planned = true;
      }
      if (plan.entries.empty()) return nullptr;
      if (MayTake(held_, plan.charge, limits_)) {
        auto job = std::make_shared<Job>(plan);
        window_.push_back(job);
        // Nothing from here on throws.
        next_index_ = plan.next;
        Charge(*job, plan.charge);
        return job;
      }
      workers_wake_.wait(lock);
    }
  } catch (...) {
    return nullptr;  // no memory to plan or take a job: nothing was taken
  }
}

Buffer DecodeAhead::TakeBuffer(size_t capacity) {
  if (capacity == 0) return Buffer();
  std::lock_guard<std::mutex> lock(mutex_);
  return pool_.Take(capacity);
}

bool DecodeAhead::DecodeRun(Job& job, codec::WholeInflater& inflater) {
  // The run is the worker's alone until it is finished: no lock needed for
  // what is written into it.
  const size_t input_size = static_cast<size_t>(job.input_end - job.input_start);
  job.input = TakeBuffer(input_size);
  job.output = TakeBuffer(job.output_size);
  const size_t got =
      input_size != 0 ? archive_.ReadAt(job.input_start, job.input.data(), input_size) : 0;
  size_t at = 0;
  for (Entry& entry : job.entries) {
    const pak::TPAKItem& item = items_[entry.index];
    const size_t from =
        static_cast<size_t>(std::min<uint64_t>(item.Offset, archive_size_) - job.input_start);
    const uint8_t* stored = job.input.data() + std::min(from, got);
    const size_t length =
        from < got ? static_cast<size_t>(std::min<uint64_t>(item.PackedSize, got - from)) : 0;
    const codec::InflateOutcome inflated =
        codec::InflateHeld(inflater, stored, length, job.output.data() + at, item.Size).inflated;
    if (inflated.out_of_memory) return false;
    entry.ending = {inflated.stream_end, inflated.produced};
    entry.offset = at;
    entry.done = true;
    at += item.Size;
  }
  return true;
}

bool DecodeAhead::DecodeStreamed(Job& job, codec::StreamInflater& inflater) {
  Entry& entry = job.entries.front();
  const pak::TPAKItem& item = items_[entry.index];
  codec::ExtractBuffers buffers;
  PieceSink sink(*this, job);
  const codec::WorkerInflate streamed =
      codec::InflateStreamed(inflater, archive_, item.Offset, item.PackedSize, item.Size, sink,
                             buffers.input, buffers.output);
  // Given up after bytes went to the writer: it begins the entry again
  // from nothing, and inflates it itself (see EndJob).
  if (streamed.left_to_caller) return true;
  const codec::InflateOutcome& inflated = streamed.inflated;
  if (inflated.out_of_memory) return false;
  if (inflated.sink_failed || !sink.Hand()) return true;  // the writer is done with it
  std::lock_guard<std::mutex> lock(mutex_);
  entry.ending = {inflated.stream_end, inflated.produced};
  entry.done = true;
  return true;
}

void DecodeAhead::EndJob(Job& job) noexcept {
  std::lock_guard<std::mutex> lock(mutex_);
  pool_.Give(std::move(job.input));
  Release(job, std::exchange(job.input_charge, 0));
  for (Entry& entry : job.entries) entry.redo = entry.redo || !entry.done;
  // A streamed entry given up is inflated again from its start.
  if (job.streamed && job.entries.front().redo) {
    while (!job.pieces.empty()) {
      Piece piece = job.pieces.pop_front();
      job.queued -= limits_.piece;
      GiveBack(job, piece);
    }
  }
  job.finished = true;
  if (job.cancelled) ReleaseAll(job);
  writer_wakes_.notify_all();
}

bool DecodeAhead::Reserve(Job& job, size_t count, std::unique_lock<std::mutex>& lock) {
  for (;;) {
    if (job.cancelled || stopping_) return false;
    // The entry the writer waits on may go over the budget, by a few pieces
    // (at least one), so that it never waits for the entries behind it.
    const bool writer_waits_on_it = !window_.empty() && window_.front().get() == &job;
    if (held_ + count <= limits_.budget ||
        (writer_waits_on_it && (job.queued == 0 || job.queued + count <= limits_.head_queue))) {
      Charge(job, count);
      return true;
    }
    workers_wake_.wait(lock);
  }
}

void DecodeAhead::Charge(Job& job, size_t count) {
  job.charged += count;
  held_ += count;
}

void DecodeAhead::Release(Job& job, size_t count) noexcept {
  if (count == 0) return;
  job.charged -= count;
  held_ -= count;
  workers_wake_.notify_all();
}

void DecodeAhead::GiveBack(Job& job, Piece& piece) noexcept {
  if (piece.owned.capacity() == 0) return;
  pool_.Give(std::move(piece.owned));
  piece = Piece{};
  Release(job, limits_.piece);
}

void DecodeAhead::ReleaseAll(Job& job) noexcept {
  GiveBack(job, job.current);
  while (!job.pieces.empty()) {
    Piece piece = job.pieces.pop_front();
    GiveBack(job, piece);
  }
  job.queued = 0;
  pool_.Give(std::move(job.input));
  pool_.Give(std::move(job.output));
  Release(job, job.charged);
}

DecodeAhead::Job* DecodeAhead::JobFor(size_t index, std::unique_lock<std::mutex>& lock) noexcept {
  // Entries are taken in directory order and finished by the writer in the
  // same order, so the writer's entry is the first unfinished one of the
  // first job as soon as a worker has taken it.
  writer_wakes_.wait(lock, [&] { return !window_.empty() || live_workers_ == 0; });
  if (window_.empty()) return nullptr;
  Job& job = *window_.front();
  // A run is the worker's alone until it is finished. The worker that took
  // it finishes it however it leaves it (see JobEnd), so this wait ends.
  writer_wakes_.wait(lock, [&] { return job.finished || job.streamed; });
  if (job.writer_at >= job.entries.size() || job.entries[job.writer_at].index != index) {
    return nullptr;
  }
  return &job;
}

DecodeAhead::Take DecodeAhead::Next(size_t index, const uint8_t*& data, size_t& size) noexcept {
  std::unique_lock<std::mutex> lock(mutex_);
  Job* job = JobFor(index, lock);
  if (job == nullptr) return Take::kRedo;
  Entry& entry = job->entries[job->writer_at];
  if (!job->streamed) {
    if (entry.redo) return Take::kRedo;
    if (entry.handed) return Take::kEnd;
    entry.handed = true;
    data = job->output.data() + entry.offset;
    size = static_cast<size_t>(entry.ending.produced);
    return Take::kPiece;
  }
  GiveBack(*job, job->current);
  writer_wakes_.wait(lock, [&] { return !job->pieces.empty() || job->finished; });
  if (job->pieces.empty()) return entry.redo ? Take::kRedo : Take::kEnd;
  job->current = job->pieces.pop_front();
  job->queued -= limits_.piece;
  data = job->current.owned.data();
  size = job->current.size;
  return Take::kPiece;
}

DecodeAhead::Ending DecodeAhead::Ended(size_t index) noexcept {
  std::unique_lock<std::mutex> lock(mutex_);
  const Job* job = JobFor(index, lock);
  return job != nullptr ? job->entries[job->writer_at].ending : Ending{};
}

void DecodeAhead::Finish(size_t index) noexcept {
  std::unique_lock<std::mutex> lock(mutex_);
  Job* job = JobFor(index, lock);
  if (job == nullptr) return;
  if (++job->writer_at < job->entries.size()) return;
  // Kept alive here: a worker still on it may let go of it meanwhile.
  const std::shared_ptr<Job> done = std::move(window_.front());
  window_.pop_front();
  done->cancelled = true;
  if (done->finished) {
    ReleaseAll(*done);
  } else {
    // Streamed, and its worker still on it: the pieces go now, the rest
    // once the worker sees it is cancelled (see EndJob).
    GiveBack(*done, done->current);
    while (!done->pieces.empty()) {
      Piece piece = done->pieces.pop_front();
      done->queued -= limits_.piece;
      GiveBack(*done, piece);
    }
  }
  workers_wake_.notify_all();
}

}  // namespace extract
