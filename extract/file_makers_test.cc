// The threads that make files take their jobs so that two of them do not
// make files in one folder at once while another folder's job waits: the
// file system makes them wait for each other on the folder's lock.
#include "extract/file_makers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "pak/byte_source.h"

namespace extract {
namespace {

using namespace std::chrono_literals;

// What the threads did, and gates the test opens: each entry's file is
// "made" by waiting for its gate, if it has one.
class Recorder {
 public:
  std::optional<EntryOutcome> Make(const std::string& path) {
    std::unique_lock<std::mutex> lock(mutex_);
    started_.push_back(path);
    made_on_[path] = std::this_thread::get_id();
    changed_.notify_all();
    // A gate left shut fails the test, but without hanging it.
    changed_.wait_for(lock, 10s,
                      [&] { return gates_.count(path) == 0 || opened_.count(path) != 0; });
    return EntryOutcome{EntryEnd::kDone};
  }
  void Gate(const std::string& path) {
    const std::lock_guard<std::mutex> lock(mutex_);
    gates_.insert(path);
  }
  void Open(const std::string& path) {
    const std::lock_guard<std::mutex> lock(mutex_);
    opened_.insert(path);
    changed_.notify_all();
  }
  bool WaitStarted(const std::string& path) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return StartedAt(path) != started_.size(); });
  }
  // Where `path` is in the order entries were started; past the end if it
  // was not.
  size_t StartedAt(const std::string& path) {
    return static_cast<size_t>(std::find(started_.begin(), started_.end(), path) -
                               started_.begin());
  }
  std::thread::id MadeOn(const std::string& path) {
    const std::lock_guard<std::mutex> lock(mutex_);
    return made_on_[path];
  }
  std::vector<std::string> started() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return started_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::set<std::string> gates_, opened_;
  std::vector<std::string> started_;
  std::map<std::string, std::thread::id> made_on_;
};

std::shared_ptr<FileJob> JobOf(const std::string& folder, const std::vector<std::string>& files,
                               size_t& next_index) {
  auto job = std::make_shared<FileJob>(folder, files.size());
  for (const std::string& file : files) job->Add(next_index++, folder + "/" + file, 1);
  return job;
}

// Makers of `threads` threads whose files the recorder "makes"; gates are
// set before any job is handed.
class FileMakersTest : public testing::Test {
 protected:
  explicit FileMakersTest(unsigned threads = 2)
      : makers_(archive_, threads, [this](size_t, const std::string& path, MakerSpace&) {
          return recorder_.Make(path);
        }) {}

  // Takes every entry of `jobs` in order: each made.
  void ExpectAllMade(const std::vector<std::shared_ptr<FileJob>>& jobs) {
    for (size_t job = 0; job < jobs.size(); ++job) {
      for (size_t at = 0; at < jobs[job]->size(); ++at) {
        const std::optional<EntryOutcome> outcome = makers_.Take(*jobs[job], at);
        ASSERT_TRUE(outcome.has_value()) << job << " " << at;
        EXPECT_EQ(outcome->end, EntryEnd::kDone);
      }
    }
  }

  pak::MemoryByteSource archive_{pak::Bytes(1)};
  Recorder recorder_;
  FileMakers makers_;
  size_t index_ = 0;
};

class OneFileMakerTest : public FileMakersTest {
 protected:
  OneFileMakerTest() : FileMakersTest(1) {}
};

TEST_F(FileMakersTest, AThreadTakesAnotherFoldersJobRatherThanMakeFilesInAFolderInUse) {
  // Both threads held first, each on a job of its own, so that the jobs
  // below all wait before either thread looks for its next.
  recorder_.Gate("g/1");
  recorder_.Gate("h/1");
  recorder_.Gate("x/1");
  ASSERT_TRUE(makers_.started());
  std::vector<std::shared_ptr<FileJob>> jobs = {
      JobOf("g", {"1"}, index_), JobOf("h", {"1"}, index_), JobOf("x", {"1", "2"}, index_),
      JobOf("x", {"3", "4"}, index_), JobOf("y", {"1", "2"}, index_)};
  makers_.Hand(jobs[0]);
  makers_.Hand(jobs[1]);
  ASSERT_TRUE(recorder_.WaitStarted("g/1"));
  ASSERT_TRUE(recorder_.WaitStarted("h/1"));
  for (size_t i = 2; i < jobs.size(); ++i) makers_.Hand(jobs[i]);

  // One thread goes on to x's first job and stays in it ...
  recorder_.Open("g/1");
  ASSERT_TRUE(recorder_.WaitStarted("x/1"));
  // ... so the other takes y's job, not x's second.
  recorder_.Open("h/1");
  EXPECT_TRUE(recorder_.WaitStarted("y/2"));
  recorder_.Open("x/1");

  ExpectAllMade(jobs);
  // x's second job waited for its first.
  const std::vector<std::string> started = recorder_.started();
  EXPECT_LT(std::find(started.begin(), started.end(), "y/2") - started.begin(),
            std::find(started.begin(), started.end(), "x/3") - started.begin());
}

// Where every job waiting is of a folder in use, a thread takes one rather
// than stand idle.
TEST_F(FileMakersTest, WhereOnlyAFolderInUseHasJobsBothThreadsMakeFilesInIt) {
  // Each job's first entry held until both are under way.
  recorder_.Gate("x/1");
  recorder_.Gate("x/3");
  ASSERT_TRUE(makers_.started());
  std::vector<std::shared_ptr<FileJob>> jobs = {JobOf("x", {"1", "2"}, index_),
                                                JobOf("x", {"3", "4"}, index_)};
  for (const std::shared_ptr<FileJob>& job : jobs) makers_.Hand(job);
  EXPECT_TRUE(recorder_.WaitStarted("x/1"));
  EXPECT_TRUE(recorder_.WaitStarted("x/3"));
  recorder_.Open("x/1");
  recorder_.Open("x/3");
  ExpectAllMade(jobs);
}

// The caller of Take, while the entry it waits for is not made, makes a
// job waiting itself rather than sleep.
TEST_F(OneFileMakerTest, TheCallerMakesAWaitingJobWhileItsEntryIsUnderWay) {
  recorder_.Gate("a/1");
  ASSERT_TRUE(makers_.started());
  std::vector<std::shared_ptr<FileJob>> jobs = {JobOf("a", {"1"}, index_),
                                                JobOf("b", {"1", "2"}, index_)};
  makers_.Hand(jobs[0]);
  ASSERT_TRUE(recorder_.WaitStarted("a/1"));  // the one thread is held in a's job
  makers_.Hand(jobs[1]);
  // Waiting for a/1, the caller makes b's job: b/1 is made while a/1 is
  // still held. Its gate is opened from another thread once b/2 is made.
  std::thread opener([this] {
    if (recorder_.WaitStarted("b/2")) recorder_.Open("a/1");
  });
  const std::optional<EntryOutcome> first = makers_.Take(*jobs[0], 0);
  opener.join();
  ASSERT_TRUE(first.has_value());
  const std::vector<std::string> started = recorder_.started();
  ASSERT_EQ(started.size(), 3u);
  EXPECT_EQ(started[0], "a/1");
  EXPECT_EQ(started[1], "b/1");
  EXPECT_EQ(started[2], "b/2");
  EXPECT_EQ(recorder_.MadeOn("b/1"), std::this_thread::get_id());
  EXPECT_EQ(recorder_.MadeOn("b/2"), std::this_thread::get_id());
  ExpectAllMade(jobs);
}

}  // namespace
}  // namespace extract
