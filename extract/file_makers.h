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

// Some entries of one folder for one thread, made in the order given.
class FileJob {
 public:
  // `folder`: the folder all its entries' files are made in; room is made
  // for `most_entries`.
  FileJob(std::string folder, size_t most_entries);
  // Adds entry `index`, whose file is `path`, with `bytes` to copy.
  void Add(size_t index, std::string path, uint64_t bytes);
  const std::string& folder() const { return folder_; }
  // The file of the entry at `at` (from 0).
  const std::string& path(size_t at) const { return paths_[at]; }
  size_t size() const { return indexes_.size(); }
  uint64_t bytes() const { return bytes_; }

 private:
  friend class FileMakers;
  const std::string folder_;
  uint64_t bytes_ = 0;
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
  // Hands `job` to the threads. A thread takes the first job waiting
  // whose folder no other thread is making files in, or else the first:
  // threads making files in one folder wait for each other on its lock.
  void Hand(std::shared_ptr<FileJob> job);
  // Waits for the entry `job` holds at `at` (from 0): its outcome, or none
  // when it is left to the caller. While the entry is not made, the caller
  // makes a job waiting itself rather than sleep, so that it is not woken
  // again and again, and takes a core's share of the files: with it, the
  // threads are one fewer than the cores. Called by one thread only.
  std::optional<EntryOutcome> Take(FileJob& job, size_t at);

 private:
  void Work(pak::ByteSource& archive, size_t thread);
  // Takes the job the thread `thread` makes next, from `jobs_`, which is
  // not empty.
  std::shared_ptr<FileJob> NextJob(size_t thread) REQUIRES(mutex_);
  // Whether no thread but `thread` makes files in `job`'s folder.
  bool FolderFree(const FileJob& job, size_t thread) const REQUIRES(mutex_);
  void MakeJob(FileJob& job, std::optional<MakerSpace>& space, pak::ByteSource& archive);

  pak::ByteSource& archive_;
  const MakeOne make_one_;
  // The space of the thread that calls Take.
  std::optional<MakerSpace> caller_space_;
  platform::Mutex mutex_;
  std::condition_variable work_comes_;
  std::condition_variable entry_made_;
  std::deque<std::shared_ptr<FileJob>> jobs_ GUARDED_BY(mutex_);
  bool stopping_ GUARDED_BY(mutex_) = false;
  // Each thread's job, or none; the last is Take's caller's.
  std::vector<std::shared_ptr<FileJob>> making_ GUARDED_BY(mutex_);
  std::vector<std::thread> threads_;
};

}  // namespace extract

#endif  // QUORVANE_EXTRACT_FILE_MAKERS_H_
