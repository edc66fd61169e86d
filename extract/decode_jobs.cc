#include "extract/decode_jobs.h"

#include <cassert>
#include <new>
#include <utility>

namespace extract {

DecodeJobs::Job::Job(const JobPlan& plan, platform::Mutex& jobs_mutex)
    : mutex(jobs_mutex),
      streamed(plan.streamed),
      input_start(plan.input_start),
      input_end(plan.input_end),
      output_size(plan.output_size),
      input_charge(static_cast<size_t>(plan.input_end - plan.input_start)) {
  entries.reserve(plan.entries.size());
  for (const size_t index : plan.entries) entries.emplace_back(index);
}

DecodeJobs::DecodeJobs(const pak::TPAKDirectory& items, uint64_t archive_size, DecodeLimits limits)
    : items_(items), archive_size_(archive_size), limits_(limits), pool_(limits.spare) {}

void DecodeJobs::WorkerStarts() {
  platform::MutexLock lock(mutex_);
  ++live_workers_;
}

void DecodeJobs::WorkerLeaves() noexcept {
  platform::MutexLock lock(mutex_);
  --live_workers_;
  writer_wakes_.notify_all();
}

void DecodeJobs::Stop() noexcept {
  {
    platform::MutexLock lock(mutex_);
    stopping_ = true;
    for (const std::shared_ptr<Job>& job : window_) {
      Guarded(*job);
      job->cancelled = true;
    }
  }
  workers_wake_.notify_all();
}

std::shared_ptr<DecodeJobs::Job> DecodeJobs::TakeJob() noexcept {
  platform::MutexLock lock(mutex_);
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
        auto job = std::make_shared<Job>(plan, mutex_);
        window_.push_back(job);
        // Nothing from here on throws.
        next_index_ = plan.next;
        Charge(*job, plan.charge);
        return job;
      }
      lock.Wait(workers_wake_);
    }
  } catch (const std::bad_alloc&) {
    return nullptr;  // no memory to plan or take a job: nothing was taken
  }
}

Buffer DecodeJobs::TakeBuffer(size_t capacity) {
  if (capacity == 0) return Buffer();
  platform::MutexLock lock(mutex_);
  return pool_.Take(capacity);
}

bool DecodeJobs::TakePiece(Job& job, DecodedPiece& piece) {
  platform::MutexLock lock(mutex_);
  if (!Reserve(job, limits_.piece, lock)) return false;
  try {
    piece.owned = pool_.Take(limits_.piece);
  } catch (const std::bad_alloc&) {
    Release(job, limits_.piece);
    throw;
  }
  return true;
}

bool DecodeJobs::HandPiece(Job& job, DecodedPiece& piece) {
  platform::MutexLock lock(mutex_);
  Guarded(job);
  if (job.cancelled) return false;
  job.pieces.push_back(std::move(piece));
  job.queued += limits_.piece;
  piece = DecodedPiece{};
  writer_wakes_.notify_one();
  return true;
}

void DecodeJobs::GiveBackPiece(Job& job, DecodedPiece& piece) noexcept {
  platform::MutexLock lock(mutex_);
  GiveBack(job, piece);
}

void DecodeJobs::EndStreamed(Job& job, DecodeEnding ending) {
  platform::MutexLock lock(mutex_);
  Entry& entry = job.entries.front();
  entry.ending = ending;
  entry.done = true;
}

void DecodeJobs::EndJob(Job& job) noexcept {
  platform::MutexLock lock(mutex_);
  Guarded(job);
  pool_.Give(std::move(job.input));
  Release(job, std::exchange(job.input_charge, 0));
  for (Entry& entry : job.entries) entry.redo = entry.redo || !entry.done;
  // A streamed entry given up is inflated again from its start.
  if (job.streamed && job.entries.front().redo) DropPieces(job);
  job.finished = true;
  if (job.cancelled) ReleaseAll(job);
  writer_wakes_.notify_all();
}

bool DecodeJobs::Reserve(Job& job, size_t count, platform::MutexLock& lock) {
  Guarded(job);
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
    lock.Wait(workers_wake_);
  }
}

void DecodeJobs::Charge(Job& job, size_t count) {
  Guarded(job);
  job.charged += count;
  held_ += count;
}

void DecodeJobs::Release(Job& job, size_t count) noexcept {
  if (count == 0) return;
  Guarded(job);
  job.charged -= count;
  held_ -= count;
  workers_wake_.notify_all();
}

void DecodeJobs::GiveBack(Job& job, DecodedPiece& piece) noexcept {
  if (piece.owned.capacity() == 0) return;
  Guarded(job);
  pool_.Give(std::move(piece.owned));
  piece = DecodedPiece{};
  Release(job, limits_.piece);
}

void DecodeJobs::DropPieces(Job& job) noexcept {
  Guarded(job);
  while (!job.pieces.empty()) {
    DecodedPiece piece = job.pieces.pop_front();
    job.queued -= limits_.piece;
    GiveBack(job, piece);
  }
}

void DecodeJobs::ReleaseAll(Job& job) noexcept {
  Guarded(job);
  GiveBack(job, job.current);
  DropPieces(job);
  pool_.Give(std::move(job.input));
  pool_.Give(std::move(job.output));
  Release(job, job.charged);
}

void DecodeJobs::Guarded([[maybe_unused]] const Job& job) const { assert(&job.mutex == &mutex_); }

DecodeJobs::Job* DecodeJobs::JobFor(size_t index, platform::MutexLock& lock) noexcept {
  // Entries are taken in directory order and finished by the writer in the
  // same order, so the writer's entry is the first unfinished one of the
  // first job as soon as a worker has taken it.
  while (window_.empty() && live_workers_ != 0) lock.Wait(writer_wakes_);
  if (window_.empty()) return nullptr;
  Job& job = *window_.front();
  Guarded(job);
  // A run is the worker's alone until it is finished. The worker that took
  // it finishes it however it leaves it (see EndJob), so this wait ends.
  while (!job.finished && !job.streamed) lock.Wait(writer_wakes_);
  if (job.writer_at >= job.entries.size() || job.entries[job.writer_at].index != index) {
    return nullptr;
  }
  return &job;
}

DecodeTake DecodeJobs::Next(size_t index, const uint8_t*& data, size_t& size) noexcept {
  platform::MutexLock lock(mutex_);
  Job* job = JobFor(index, lock);
  if (job == nullptr) return DecodeTake::kRedo;
  Guarded(*job);
  Entry& entry = job->entries[job->writer_at];
  if (!job->streamed) {
    if (entry.redo) return DecodeTake::kRedo;
    if (entry.handed) return DecodeTake::kEnd;
    entry.handed = true;
    data = job->output.data() + entry.offset;
    size = static_cast<size_t>(entry.ending.produced);
    return DecodeTake::kPiece;
  }
  GiveBack(*job, job->current);
  while (job->pieces.empty() && !job->finished) lock.Wait(writer_wakes_);
  if (job->pieces.empty()) return entry.redo ? DecodeTake::kRedo : DecodeTake::kEnd;
  job->current = job->pieces.pop_front();
  job->queued -= limits_.piece;
  data = job->current.owned.data();
  size = job->current.size;
  return DecodeTake::kPiece;
}

DecodeEnding DecodeJobs::Ended(size_t index) noexcept {
  platform::MutexLock lock(mutex_);
  const Job* job = JobFor(index, lock);
  if (job == nullptr) return DecodeEnding{};
  Guarded(*job);
  return job->entries[job->writer_at].ending;
}

void DecodeJobs::Finish(size_t index) noexcept {
  platform::MutexLock lock(mutex_);
  Job* job = JobFor(index, lock);
  if (job == nullptr) return;
  Guarded(*job);
  if (++job->writer_at < job->entries.size()) return;
  // Kept alive here: a worker still on it may let go of it meanwhile.
  const std::shared_ptr<Job> done = std::move(window_.front());
  window_.pop_front();
  Guarded(*done);
  done->cancelled = true;
  if (done->finished) {
    ReleaseAll(*done);
  } else {
    // Streamed, and its worker still on it: the pieces go now, the rest
    // once the worker sees it is cancelled (see EndJob).
    GiveBack(*done, done->current);
    DropPieces(*done);
  }
  workers_wake_.notify_all();
}

}  // namespace extract
