#include "pack/compression_queue.h"

#include <new>
#include <system_error>
#include <utility>

namespace pack {

namespace {

// The bookkeeping of one file in the queue, counted against the budget so
// that a tree of tiny files cannot queue without end.
constexpr uint64_t kBytesPerJob = 1024;

// While a file or part is compressed: its bytes (with a part, the history
// before it too) and the room for its stream, about as large again.
uint64_t BytesWhileCompressing(const QueuedFile& file) {
  const uint64_t read = file.part_size == 0 ? file.size : file.part_size + kPartHistoryBytes;
  return 2 * read + kBytesPerJob;
}

uint64_t BytesOnceCompressed(const CompressedFile& file) {
  return file.stream.capacity() + kBytesPerJob;
}

}  // namespace

CompressionQueue::CompressionQueue(std::vector<QueuedFile> files, int level,
                                   const CompressionLimits& limits)
    : files_(std::move(files)), level_(level), limits_(limits), own_state_{level, {}, {}, {}} {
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
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

CompressedFile CompressionQueue::Take() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (begun_.empty()) {
    // No worker has begun it (there may be none): doing it here is sooner
    // than waiting for one.
    Job& job = BeginNext();
    lock.unlock();
    CompressedFile result = Compress(job.index, own_state_);
    lock.lock();
    Finish(job, std::move(result));
  } else {
    changed_.wait(lock, [this] { return begun_.front().done; });
  }
  CompressedFile result = std::move(begun_.front().result);
  held_ -= begun_.front().held_bytes;
  begun_.pop_front();
  lock.unlock();
  changed_.notify_all();
  return result;
}

void CompressionQueue::Work() {
  ThreadState state{level_, {}, {}, {}};
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || next_ == files_.size() || MayBeginNext(); });
    if (stopping_ || next_ == files_.size()) return;
    Job* job = nullptr;
    try {
      job = &BeginNext();
    } catch (const std::bad_alloc&) {
      return;  // nothing begun: the other workers, or Take, do the rest
    }
    lock.unlock();
    CompressedFile result = Compress(job->index, state);
    lock.lock();
    Finish(*job, std::move(result));
    changed_.notify_all();
  }
}

CompressionQueue::Job& CompressionQueue::BeginNext() {
  begun_.emplace_back();
  // A deque keeps its elements in place as others come and go.
  Job& job = begun_.back();
  job.index = next_++;
  job.held_bytes = BytesWhileCompressing(files_[job.index]);
  held_ += job.held_bytes;
  return job;
}

bool CompressionQueue::MayBeginNext() const {
  // With nothing held, a file larger than the budget still goes ahead.
  return held_ == 0 || held_ + BytesWhileCompressing(files_[next_]) <= limits_.held_bytes;
}

void CompressionQueue::Finish(Job& job, CompressedFile result) {
  held_ -= job.held_bytes;
  job.held_bytes = BytesOnceCompressed(result);
  held_ += job.held_bytes;
  job.result = std::move(result);
  job.done = true;
}

CompressedFile CompressionQueue::Compress(size_t index, ThreadState& state) const {
  const QueuedFile& file = files_[index];
  CompressedFile result;
  try {
    if (file.part_size == 0) {
      if (!state.whole) state.whole = std::make_unique<WholeDeflater>(state.level);
      result = CompressWholeFile(*file.path, limits_.whole_file_bytes, *state.whole, state.buffers);
    } else {
      if (!state.part) state.part = std::make_unique<PartDeflater>(state.level);
      result = CompressPart(*file.path, file.size, file.part_offset, file.part_size, *state.part,
                            state.buffers);
    }
  } catch (const std::bad_alloc&) {
    // Even a reason's text could not be kept: the main thread packs the
    // file in pieces instead if it can, and says memory ran out if not.
    result = CompressedFile{};
    result.needs_pieces = true;
  }
  // Kept for the next file: room for a part, not for the biggest file.
  state.buffers.Trim(2 * (limits_.part_bytes + kPartHistoryBytes));
  return result;
}

}  // namespace pack
