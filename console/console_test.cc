#include "console/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/recording_sink.h"

namespace console {
namespace {

using testing_support::RecordingSink;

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
  EXPECT_EQ(sink.writes, (std::vector<std::string>{"banner\r\n", "[1/2] a...", "done\r\n",
                                                   std::string(128, 'x'), std::string(72, 'x')}));
}

TEST(ConsoleTest, FileOrPipeGetsWholeBlocksThenTheRest) {
  RecordingSink sink(false);
  Console console(sink);
  WriteSampleTranscript(console);
  const std::string all = "banner\r\n[1/2] a...done\r\n" + std::string(200, 'x');
  ASSERT_EQ(sink.writes.size(), 1u);
  EXPECT_EQ(sink.writes[0], all.substr(0, 128));
  console.Flush();
  ASSERT_EQ(sink.writes.size(), 2u);
  EXPECT_EQ(sink.writes[1], all.substr(128));
}

TEST(ConsoleTest, PassesZeroBytesThrough) {
  RecordingSink sink(true);
  Console console(sink);
  console.Line(std::string("a\0b", 3));
  EXPECT_EQ(sink.writes, std::vector<std::string>{std::string("a\0b\r\n", 5)});
}

}  // namespace
}  // namespace console
