// Compresses the files the run will come to next on worker threads, so
// that the main thread, which writes the archive in order, finds each one
// ready in its turn. Results come back in the order given whatever the
// threads' timing, so the archive's bytes depend only on the files. Memory
// stays bounded: a worker begins another file only while the bytes held
// for files begun and not yet taken stay within a budget.
#ifndef QUORVANE_PACK_COMPRESSION_QUEUE_H_
#define QUORVANE_PACK_COMPRESSION_QUEUE_H_

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pack/entry_packer.h"
#include "pack/whole_deflate.h"

namespace pack {

struct CompressionLimits {
  unsigned worker_threads = 1;
  // Files up to this size are compressed whole; bigger ones in pieces by
  // PackFile. This choice shows in the archive's bytes; the others do not.
  uint64_t whole_file_bytes = 0;
  // The budget for files begun and not yet taken: a file's bytes and the
  // room for its stream while it is compressed, its stream after that.
  uint64_t held_bytes = 0;
};

// One worker per processor; files up to 16 MiB whole; 48 MiB held at most.
CompressionLimits DefaultCompressionLimits();

struct QueuedFile {
  const std::string* path;  // outlives the queue
  uint64_t size;            // as listed, at most whole_file_bytes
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

  // The next file's result, in the order given: a worker's, waited for, or
  // compressed on the calling thread when no worker has begun it. Called at
  // most once per file.
  CompressedFile Take();

 private:
  struct Job {
    size_t index = 0;  // in files_
    uint64_t held_bytes = 0;
    bool done = false;
    CompressedFile result;
  };

  void Work();
  // These three under the lock.
  bool MayBeginNext() const;
  // Throws std::bad_alloc, with nothing begun.
  Job& BeginNext();
  void Finish(Job& job, CompressedFile result);
  CompressedFile Compress(size_t index, WholeDeflater& deflater) const;

  const std::vector<QueuedFile> files_;
  const int level_;
  const CompressionLimits limits_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> begun_;  // begun and not yet taken, in order
  size_t next_ = 0;        // the next file to begin
  uint64_t held_ = 0;      // the sum of begun_'s held_bytes
  bool stopping_ = false;

  std::unique_ptr<WholeDeflater> own_deflater_;  // for the files Take does itself
  std::vector<std::thread> workers_;
};

}  // namespace pack

#endif  // QUORVANE_PACK_COMPRESSION_QUEUE_H_
