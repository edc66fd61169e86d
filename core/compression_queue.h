// Compresses the files the run will come to next, and the parts of big
// ones, on worker threads, so that the main thread, which writes the
// archive in order, finds each one ready in its turn; or compares them
// with an old archive's entries, whose packed bytes a file they hold takes
// instead. Results come back in the order given whatever the threads'
// timing, so the archive's bytes depend only on the files (and the old
// archive). Memory stays bounded: a worker begins another file only while
// the bytes held for files begun and not yet taken stay within a budget.
#ifndef QUORVANE_CORE_COMPRESSION_QUEUE_H_
#define QUORVANE_CORE_COMPRESSION_QUEUE_H_

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "codec/part_deflate.h"
#include "codec/whole_deflate.h"
#include "codec/whole_inflate.h"
#include "core/base_match.h"
#include "core/compressed_file.h"
#include "platform/mutex.h"
#include "platform/worker_thread.h"

namespace core {

struct CompressionLimits {
  // One per processor; with none, the main thread does every file itself.
  unsigned worker_threads = platform::WorkerThreadCount();
  // Files up to this size are compressed whole; bigger ones in parts of
  // part_bytes (more than 0). These two show in the archive's bytes; the
  // others do not. Most game files are below 8 MiB, where libdeflate, the
  // faster library, does them whole; a part of 1 MiB loses almost nothing
  // to its cut, and holds little while it waits.
  uint64_t whole_file_bytes = 8 << 20;
  uint64_t part_bytes = 1 << 20;
  // The budget for files and parts begun and not yet taken. While one is
  // compressed it counts its bytes and as much again for its stream; once
  // compressed, its stream. A worker begins another only while the sum
  // stays within the budget, or when nothing is held at all, so a whole
  // file of the largest size counts two thirds of it while it is
  // compressed. 24 MiB packs as fast as 32 did on the trees measured, and
  // keeps the packer's peak under 48 MiB.
  uint64_t held_bytes = 24 << 20;
};

// A file, or one part of it.
struct QueuedFile {
  static constexpr size_t kNoGate = static_cast<size_t>(-1);

  QueuedFile(const std::string* file_path, uint64_t file_size, uint64_t offset = 0,
             size_t bytes = 0)
      : path(file_path), size(file_size), part_offset(offset), part_size(bytes) {}

  const std::string* path;  // outlives the queue
  uint64_t size;            // as listed
  uint64_t part_offset = 0;
  size_t part_size = 0;  // 0: the whole file
  // The old archive's entry of the file's name, if any (its archive
  // outlives the queue): a whole file it holds exactly takes its packed
  // bytes instead of being compressed.
  BaseEntry base;
  // Only compared with `base` (see CompareFile), never compressed.
  bool compare_only = false;
  // For a part: the place in the queue of the file's comparison. The part
  // waits for it, and is not compressed when the old entry holds the file.
  size_t gate = kNoGate;
};

class CompressionQueue {
 public:
  // Starts the workers, as many as the system lets start; with none, Take
  // does every file itself.
  CompressionQueue(std::vector<QueuedFile> files, int level, const CompressionLimits& limits);
  // Stops the workers once each has finished the file it is on.
  ~CompressionQueue();
  CompressionQueue(const CompressionQueue&) = delete;
  CompressionQueue& operator=(const CompressionQueue&) = delete;

  // The next result, in the order given: a worker's, waited for, or
  // compressed on the calling thread when no worker has begun it. Called at
  // most once per file or part.
  CompressedFile Take() EXCLUDES(mutex_);

 private:
  struct Job {
    size_t index = 0;  // in files_
    uint64_t held_bytes = 0;
    bool needless = false;  // a part of a file the old archive holds
    bool done = false;
    CompressedFile result;
  };

  enum class Verdict : uint8_t { kPending, kSame, kChanged };

  void Work() EXCLUDES(mutex_);
  bool MayBeginNext() const REQUIRES(mutex_);
  bool Needless(const QueuedFile& file) const REQUIRES(mutex_);
  // Throws std::bad_alloc, with nothing begun.
  Job& BeginNext() REQUIRES(mutex_);
  void Finish(Job& job, CompressedFile result) REQUIRES(mutex_);
  CompressedFile Compress(size_t index, bool needless, CompressorState& state) const;
  uint64_t BytesWhileWorking(const QueuedFile& file, bool needless) const;

  const std::vector<QueuedFile> files_;
  const int level_;
  const CompressionLimits limits_;

  // A job's index and needless are set before it is begun, and its result
  // before it is done; its thread works on it without the mutex meanwhile.
  platform::Mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> begun_ GUARDED_BY(mutex_);  // begun and not yet taken, in order
  size_t next_ GUARDED_BY(mutex_) = 0;        // the next file to begin
  uint64_t held_ GUARDED_BY(mutex_) = 0;      // the sum of begun_'s held_bytes
  bool stopping_ GUARDED_BY(mutex_) = false;
  // Of the comparisons, by place in files_.
  std::vector<Verdict> verdicts_ GUARDED_BY(mutex_);

  CompressorState own_state_;  // for the files Take does itself
  std::vector<std::thread> workers_;
};

}  // namespace core

#endif  // QUORVANE_CORE_COMPRESSION_QUEUE_H_
