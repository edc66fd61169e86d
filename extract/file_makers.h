// Threads that make and write entries' files ahead of their turn, for the
// extractor (see archive_extractor.h, which decides what they may take).
// The main thread hands them jobs, each some entries with their paths, in
// directory order, and takes each entry's outcome at its turn, waiting for
// it if need be. A thread makes an entry's file only where nothing is at
// its place; where something is, or memory runs out, it leaves the entry
// to the main thread, which makes it at its turn as it does without them.
// How many entries are handed over at once is the caller's bound, so
// memory stays flat.
#ifndef QUORVANE_EXTRACT_FILE_MAKERS_H_
#define QUORVANE_EXTRACT_FILE_MAKERS_H_

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "codec/extract_buffers.h"
#include "extract/archive_extractor.h"
#include "extract/read_ahead.h"
#include "pak/byte_source.h"
#include "platform/mutex.h"

namespace extract {

// What each thread works with, its own.
struct MakerSpace {
  explicit MakerSpace(pak::ByteSource& archive) : read_ahead(archive, kReadBlock) {}
  // One read for the bytes of many small entries; a job's entries lie
  // together, the next job's are another thread's, so blocks are small.
  static constexpr size_t kReadBlock = 256 << 10;
  ReadAhead read_ahead;
  codec::ExtractBuffers buffers;
  std::vector<uint8_t> compare_buffer = std::vector<uint8_t>(1);  // unused where nothing is
};

// Some entries for one thread, made in the order given.
class FileJob {
 public:
  void Add(size_t index, std::string path);
  size_t size() const { return indexes_.size(); }

 private:
  friend class FileMakers;
  std::vector<size_t> indexes_;
  std::vector<std::string> paths_;
  // Written by the thread, each before `made_` counts it; read by the main
  // thread only after.
  std::vector<std::optional<EntryOutcome>> outcomes_;
  size_t made_ = 0;  // guarded by the makers' mutex
};

class FileMakers {
 public:
  // Makes entry `index`'s file at `path` on a thread, with the thread's
  // `space`: its outcome, or none when it leaves the entry to the main
  // thread. It may throw std::bad_alloc, which leaves the entry too.
  using MakeOne = std::function<std::optional<EntryOutcome>(size_t index, const std::string& path,
                                                            MakerSpace& space)>;

  // Starts up to `threads` threads; fewer, or none, where the system starts
  // no more.
  FileMakers(pak::ByteSource& archive, unsigned threads, MakeOne make_one);
  // Stops the threads: each ends the entry it is making (its file whole,
  // or as it was), and makes no more.
  ~FileMakers();
  FileMakers(const FileMakers&) = delete;
  FileMakers& operator=(const FileMakers&) = delete;

  bool started() const { return !threads_.empty(); }
  // Hands `job` to the threads.
  void Hand(std::shared_ptr<FileJob> job);
  // Waits for the entry `job` holds at `at` (from 0): its outcome, or none
  // when it is left to the caller.
  std::optional<EntryOutcome> Take(FileJob& job, size_t at);

 private:
  void Work(pak::ByteSource& archive);
  void MakeJob(FileJob& job, std::optional<MakerSpace>& space, pak::ByteSource& archive);

  const MakeOne make_one_;
  platform::Mutex mutex_;
  std::condition_variable work_comes_;
  std::condition_variable entry_made_;
  std::deque<std::shared_ptr<FileJob>> jobs_ GUARDED_BY(mutex_);
  bool stopping_ GUARDED_BY(mutex_) = false;
  std::vector<std::thread> threads_;
};

}  // namespace extract

#endif  // QUORVANE_EXTRACT_FILE_MAKERS_H_
