/*
 * Checks what the console hands to its sink and how it cuts it into writes, with recording sinks
 * in place of the real output. The same sample transcript goes to a terminal and to a pipe, so the
 * two tests differ only in when the text comes out. A sink that starts failing at a chosen write
 * covers the error path.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/support/recording_sink.h"

namespace console {
namespace {

using testing_support::RecordingSink;

// Covers a full line, an open line flushed by hand, and a text longer than the buffer, which is
// left unflushed for the caller.
void WriteSampleTranscript(Console& console) {
  console.Line("banner");
  console.Write("[1/2] a...");
  console.FlushIfTerminal();
  console.Line("done");
  console.Write(std::string(200, 'x'));
}

TEST(ConsoleTest, TerminalShowsEveryLineAndOpenLineAtOnce) {
  RecordingSink sink(true);
  Console console(sink);
  WriteSampleTranscript(console);
  console.Flush();
  // Each line end empties the buffer, so the 200 bytes start in an empty one: 128 go out when it
  // fills and 72 with the last flush.
  EXPECT_EQ(sink.writes, (std::vector<std::string>{"banner\r\n", "[1/2] a...", "done\r\n",
                                                   std::string(128, 'x'), std::string(72, 'x')}));
}

TEST(ConsoleTest, FileOrPipeGetsWholeBlocksThenTheRest) {
  RecordingSink sink(false);
  Console console(sink);
  WriteSampleTranscript(console);
  const std::string all = "banner\r\n[1/2] a...done\r\n" + std::string(200, 'x');
  // The sample is 8 + 10 + 6 + 200 = 224 bytes, so one block of 128 has gone out and 96 bytes wait
  // for the flush.
  ASSERT_EQ(sink.writes.size(), 1u);
  EXPECT_EQ(sink.writes[0], all.substr(0, 128));
  console.Flush();
  ASSERT_EQ(sink.writes.size(), 2u);
  EXPECT_EQ(sink.writes[1], all.substr(128));
}

TEST(ConsoleTest, PassesZeroBytesThrough) {
  RecordingSink sink(true);
  Console console(sink);
  // The length is given because a plain literal would end at the zero byte.
  console.Line(std::string("a\0b", 3));
  EXPECT_EQ(sink.writes, std::vector<std::string>{std::string("a\0b\r\n", 5)});
}

// A sink whose writes fail from the `fail_at`-th on, with `reason` and
// `error_number`.
class FailingSink : public RecordingSink {
 public:
  FailingSink(size_t fail_at, std::string reason, int error_number)
      : fail_at_(fail_at), reason_(std::move(reason)), error_number_(error_number) {}
  void Write(const char* data, size_t count) override {
    // Failed writes are not recorded, so the count stands still and every later write fails too.
    // With `fail_at` 2 the first write gives 0 + 1 and passes; the next gives 1 + 1 and fails.
    if (writes.size() + 1 >= fail_at_) {
      failed_ = true;
      return;
    }
    RecordingSink::Write(data, count);
  }
  bool Failed(platform::Status& failure) const override {
    if (failed_) {
      failure = platform::Failed(reason_);
      failure.error_number = error_number_;
    }
    return failed_;
  }

 private:
  size_t fail_at_;
  std::string reason_;
  int error_number_;
  bool failed_ = false;
};

// A write that fails, for any reason, stops the run: the console says so
// once, with the reason and its error number, and takes nothing more.
TEST(ConsoleTest, AFailedWriteThrowsOnceAndTheConsoleTakesNothingMore) {
  FailingSink sink(2, "No space left on device", ENOSPC);
  Console console(sink);
  console.Write(std::string(128, 'a'));  // the first block goes out
  // Less than a block, so it stays buffered until the flush makes the second, failing write.
  console.Write(std::string(100, 'b'));
  try {
    console.Flush();
    ADD_FAILURE() << "the failed write was not reported";
  } catch (const OutputFailedError& failed) {
    EXPECT_EQ(failed.reason, "No space left on device");
    EXPECT_EQ(failed.error_number, ENOSPC);
  }
  console.Line("more");
  console.Flush();  // nothing to write, nothing thrown again
  EXPECT_EQ(sink.writes, std::vector<std::string>{std::string(128, 'a')});
}

}  // namespace
}  // namespace console
