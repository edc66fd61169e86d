#include "core/compression_queue.h"

#include <new>
#include <system_error>
#include <utility>

#include "core/compared_file.h"

namespace core {

namespace {

// The bookkeeping of one file in the queue, counted against the budget so
// that a tree of tiny files cannot queue without end.
constexpr uint64_t kBytesPerJob = 1024;

// The buffers of a comparison of a file too big to hold whole.
constexpr uint64_t kStreamedComparisonBytes = 1 << 20;

uint64_t BytesOnceCompressed(const CompressedFile& file) {
  return file.stream.capacity() + kBytesPerJob;
}

}  // namespace

CompressionQueue::CompressionQueue(std::vector<QueuedFile> files, int level,
                                   const CompressionLimits& limits)
    : files_(std::move(files)),
      level_(level),
      limits_(limits),
      verdicts_(files_.size(), Verdict::kPending),
      own_state_(level) {
  if (files_.empty()) return;
  workers_.reserve(limits_.worker_threads);
  for (unsigned i = 0; i < limits_.worker_threads; ++i) {
    // The workers started, or this thread alone, do the files; an
    // exception out of here would leave threads that no destructor stops.
    // Workers leave interrupts to this thread, which made the temporary
    // archive.
    try {
      workers_.push_back(platform::StartWorkerThread([this] { Work(); }));
    } catch (const std::system_error&) {
      break;
    } catch (const std::bad_alloc&) {
      break;
    }
  }
}

CompressionQueue::~CompressionQueue() {
  {
    platform::MutexLock lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

CompressedFile CompressionQueue::Take() {
  platform::MutexLock lock(mutex_);
  if (begun_.empty()) {
    // No worker has begun it (there may be none): doing it here is sooner
    // than waiting for one.
    Job& job = BeginNext();
    lock.Unlock();
    CompressedFile result = Compress(job.index, job.needless, own_state_);
    lock.Lock();
    Finish(job, std::move(result));
  } else {
    while (!begun_.front().done) lock.Wait(changed_);
  }
  CompressedFile result = std::move(begun_.front().result);
  held_ -= begun_.front().held_bytes;
  begun_.pop_front();
  lock.Unlock();
  changed_.notify_all();
  return result;
}

void CompressionQueue::Work() {
  CompressorState state(level_);
  platform::MutexLock lock(mutex_);
  for (;;) {
    while (!stopping_ && next_ != files_.size() && !MayBeginNext()) lock.Wait(changed_);
    if (stopping_ || next_ == files_.size()) return;
    Job* job = nullptr;
    try {
      job = &BeginNext();
    } catch (const std::bad_alloc&) {
      return;  // nothing begun: the other workers, or Take, do the rest
    }
    lock.Unlock();
    CompressedFile result = Compress(job->index, job->needless, state);
    lock.Lock();
    Finish(*job, std::move(result));
    changed_.notify_all();
  }
}

CompressionQueue::Job& CompressionQueue::BeginNext() {
  begun_.emplace_back();
  // A deque keeps its elements in place as others come and go.
  Job& job = begun_.back();
  job.index = next_++;
  job.needless = Needless(files_[job.index]);
  job.held_bytes = BytesWhileWorking(files_[job.index], job.needless);
  held_ += job.held_bytes;
  return job;
}

bool CompressionQueue::Needless(const QueuedFile& file) const {
  return file.gate != QueuedFile::kNoGate && verdicts_[file.gate] == Verdict::kSame;
}

bool CompressionQueue::MayBeginNext() const {
  const QueuedFile& next = files_[next_];
  // A part waits for its file's comparison; the comparison is earlier in
  // the queue, so it is begun already, and ends.
  if (next.gate != QueuedFile::kNoGate && verdicts_[next.gate] == Verdict::kPending) return false;
  // With nothing held, a file larger than the budget still goes ahead.
  return held_ == 0 || held_ + BytesWhileWorking(next, Needless(next)) <= limits_.held_bytes;
}

// While a file or part is worked on: its bytes (with a part, the history
// before it too) and the room for its stream, about as large again; with
// an old entry to compare, that entry's packed and inflated bytes too.
uint64_t CompressionQueue::BytesWhileWorking(const QueuedFile& file, bool needless) const {
  if (needless) return kBytesPerJob;
  const bool whole = file.part_size == 0 && file.size <= limits_.whole_file_bytes;
  if (file.compare_only && !whole) return kStreamedComparisonBytes + kBytesPerJob;
  const uint64_t read = file.part_size == 0 ? file.size : file.part_size + codec::kPartHistoryBytes;
  return (file.base.item != nullptr ? 3 : 2) * read + kBytesPerJob;
}

void CompressionQueue::Finish(Job& job, CompressedFile result) {
  if (files_[job.index].compare_only) {
    verdicts_[job.index] =
        result.outcome.Is(FileOutcomeKind::kUnchanged) ? Verdict::kSame : Verdict::kChanged;
  }
  held_ -= job.held_bytes;
  job.held_bytes = BytesOnceCompressed(result);
  held_ += job.held_bytes;
  job.result = std::move(result);
  job.done = true;
}

CompressedFile CompressionQueue::Compress(size_t index, bool needless,
                                          CompressorState& state) const {
  const QueuedFile& file = files_[index];
  CompressedFile result;
  if (needless) {
    result.outcome = FileOutcome{FileOutcomeKind::kUnchanged};
    return result;
  }
  try {
    if (file.compare_only) {
      if (!state.inflater) state.inflater = std::make_unique<codec::WholeInflater>();
      result = CompareFile(*file.path, limits_.whole_file_bytes, file.base, *state.inflater,
                           state.buffers);
    } else if (file.part_size == 0) {
      result = CompressWholeFile(*file.path, limits_.whole_file_bytes, file.base, state);
    } else {
      result = CompressPart(*file.path, file.size, file.part_offset, file.part_size, state);
    }
  } catch (const std::bad_alloc&) {
    // Even a reason's text could not be kept: the main thread packs the
    // file in pieces instead if it can, and says memory ran out if not.
    result = CompressedFile{};
    result.outcome = FileOutcome{FileOutcomeKind::kOutOfMemory};
  }
  // Kept for the next file: room for a part, not for the biggest file.
  state.buffers.Trim(2 * (limits_.part_bytes + codec::kPartHistoryBytes));
  return result;
}

}  // namespace core
