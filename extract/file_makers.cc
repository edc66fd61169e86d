#include "extract/file_makers.h"

#include <new>
#include <system_error>
#include <utility>

#include "platform/worker_thread.h"

namespace extract {

void FileJob::Add(size_t index, std::string path) {
  indexes_.push_back(index);
  paths_.push_back(std::move(path));
}

FileMakers::FileMakers(pak::ByteSource& archive, unsigned threads, MakeOne make_one)
    : make_one_(std::move(make_one)) {
  try {
    threads_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) {
      threads_.push_back(platform::StartWorkerThread([this, &archive] { Work(archive); }));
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

std::optional<EntryOutcome> FileMakers::Take(FileJob& job, size_t at) {
  platform::MutexLock lock(mutex_);
  while (job.made_ <= at) lock.Wait(entry_made_);
  return std::move(job.outcomes_[at]);
}

void FileMakers::Work(pak::ByteSource& archive) {
  // Made on the thread, when its first entry comes; without memory for it
  // the thread leaves its entries to the main thread.
  std::optional<MakerSpace> space;
  for (;;) {
    std::shared_ptr<FileJob> job;
    {
      platform::MutexLock lock(mutex_);
      while (!stopping_ && jobs_.empty()) lock.Wait(work_comes_);
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    MakeJob(*job, space, archive);
  }
}

void FileMakers::MakeJob(FileJob& job, std::optional<MakerSpace>& space,
                         pak::ByteSource& archive) {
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
    entry_made_.notify_all();
  }
}

}  // namespace extract
