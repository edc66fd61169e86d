// A worker gives up a job only when memory runs out; any other exception is
// a fault of the program, which must end it rather than pass for "the
// writer inflates the entry itself".
#include "extract/decode_worker.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "extract/decode_jobs.h"
#include "pak/byte_source.h"
#include "pak/pak_types.h"

namespace extract {
namespace {

// An archive of 1000 bytes whose every read throws what `Throw` throws.
template <typename Thrown>
class ThrowingSource : public pak::ByteSource {
 public:
  uint64_t Size() const override { return 1000; }
  size_t ReadAt(uint64_t, uint8_t*, size_t) override { throw Thrown("read"); }
};

class OutOfMemory : public std::bad_alloc {
 public:
  explicit OutOfMemory(const char*) {}
};

const pak::TPAKDirectory kOneEntry = {pak::MakeItem("a", 0, 5000, 500)};

template <typename Thrown>
void DecodeWith() {
  ThrowingSource<Thrown> source;
  DecodeJobs jobs(kOneEntry, source.Size(), DecodeLimits{});
  jobs.WorkerStarts();
  DecodeUntilDone(jobs, source);
}

TEST(DecodeWorkerTest, OutOfMemoryLeavesTheJobToTheWriter) {
  // The worker leaves, giving the entry up: the writer redoes it.
  ThrowingSource<OutOfMemory> source;
  DecodeJobs jobs(kOneEntry, source.Size(), DecodeLimits{});
  jobs.WorkerStarts();
  DecodeUntilDone(jobs, source);
  const uint8_t* data = nullptr;
  size_t size = 0;
  EXPECT_EQ(jobs.Next(0, data, size), DecodeTake::kRedo);
}

TEST(DecodeWorkerDeathTest, AnyOtherExceptionEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(DecodeWith<std::logic_error>(), "");
}

}  // namespace
}  // namespace extract
