#include "extract/file_makers.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

#include "platform/worker_thread.h"

namespace extract {

FileJob::FileJob(std::string folder, size_t most_entries) : folder_(std::move(folder)) {
  indexes_.reserve(most_entries);
  paths_.reserve(most_entries);
}

void FileJob::Add(size_t index, std::string path, uint64_t bytes) {
  bytes_ += bytes;
  indexes_.push_back(index);
  paths_.push_back(std::move(path));
}

FileMakers::FileMakers(pak::ByteSource& archive, unsigned threads, MakeOne make_one)
    : archive_(archive), make_one_(std::move(make_one)) {
  try {
    threads_.reserve(threads);
    {
      const platform::MutexLock lock(mutex_);
      making_.resize(threads + 1);
    }
    for (size_t i = 0; i < threads; ++i) {
      threads_.push_back(platform::StartWorkerThread([this, &archive, i] { Work(archive, i); }));
    }
  } catch (const std::system_error&) {
    // Fewer threads, or none: the main thread makes what they do not.
  } catch (const std::bad_alloc&) {
  }
}

FileMakers::~FileMakers() {
  {
    const platform::MutexLock lock(mutex_);
    stopping_ = true;
  }
  work_comes_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void FileMakers::Hand(std::shared_ptr<FileJob> job) {
  job->outcomes_.resize(job->indexes_.size());
  {
    const platform::MutexLock lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  work_comes_.notify_one();
}

namespace {

// The main thread, when it must wait, waits for this many entries of a job
// at once (or the job's end), and is told only then: waking it for each
// entry would cost more than making the entry.
constexpr size_t kEntriesAwaited = 16;

// Whether `made` entries of a job of `size` are what a wait may be for.
bool Awaited(size_t made, size_t size) { return made == size || made % kEntriesAwaited == 0; }

}  // namespace

std::optional<EntryOutcome> FileMakers::Take(FileJob& job, size_t at) {
  platform::MutexLock lock(mutex_);
  const size_t caller = making_.size() - 1;
  while (job.made_ <= at && !jobs_.empty()) {
    const std::shared_ptr<FileJob> other = NextJob(caller);
    lock.Unlock();
    MakeJob(*other, caller_space_, archive_);
    lock.Lock();
    making_[caller] = nullptr;
  }
  if (job.made_ <= at) {
    const size_t awaited =
        std::min(job.indexes_.size(), (at / kEntriesAwaited + 1) * kEntriesAwaited);
    while (job.made_ < awaited) lock.Wait(entry_made_);
  }
  return std::move(job.outcomes_[at]);
}

bool FileMakers::FolderFree(const FileJob& job, size_t thread) const {
  for (size_t other = 0; other < making_.size(); ++other) {
    if (other != thread && making_[other] != nullptr && making_[other]->folder() == job.folder()) {
      return false;
    }
  }
  return true;
}

std::shared_ptr<FileJob> FileMakers::NextJob(size_t thread) {
  auto next = jobs_.begin();
  while (next != jobs_.end() && !FolderFree(**next, thread)) ++next;
  if (next == jobs_.end()) next = jobs_.begin();
  std::shared_ptr<FileJob> job = std::move(*next);
  jobs_.erase(next);
  making_[thread] = job;
  return job;
}

void FileMakers::Work(pak::ByteSource& archive, size_t thread) {
  // Made on the thread, when its first entry comes; without memory for it
  // the thread leaves its entries to the main thread.
  std::optional<MakerSpace> space;
  for (;;) {
    std::shared_ptr<FileJob> job;
    {
      platform::MutexLock lock(mutex_);
      making_[thread] = nullptr;
      while (!stopping_ && jobs_.empty()) lock.Wait(work_comes_);
      if (stopping_) return;
      job = NextJob(thread);
    }
    MakeJob(*job, space, archive);
  }
}

void FileMakers::MakeJob(FileJob& job, std::optional<MakerSpace>& space, pak::ByteSource& archive) {
  for (size_t at = 0; at < job.indexes_.size(); ++at) {
    std::optional<EntryOutcome> outcome;
    try {
      if (!space) space.emplace(archive);
      outcome = make_one_(job.indexes_[at], job.paths_[at], *space);
    } catch (const std::bad_alloc&) {
      outcome.reset();  // the main thread makes it
    }
    job.outcomes_[at] = std::move(outcome);
    {
      const platform::MutexLock lock(mutex_);
      ++job.made_;
      if (stopping_) return;
    }
    if (Awaited(at + 1, job.indexes_.size())) entry_made_.notify_all();
  }
}

}  // namespace extract
