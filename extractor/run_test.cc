#include "extractor/run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "pak/pak_types.h"
#include "platform/process.h"
#include "tests/support/recording_sink.h"
#include "tests/temp_dir.h"
#include "tools/archive_builder.h"

namespace extractor {
namespace {

using testing_support::RecordingSink;
using testing_support::TempDir;

// A listing to a file or a pipe goes out in blocks of 64 KiB, the default
// transcript in blocks of 128 bytes; on a terminal every line shows at once.
TEST(RunTest, ListingsGoOutInLargeBlocksUnlessOnATerminal) {
  TempDir dir;
  tools::ArchiveBuilder builder(pak::kMethodStore);
  for (int i = 0; i < 5000; ++i) builder.AddFile("folder/file" + std::to_string(i), {'x'});
  const std::string archive = dir / "a.pak";
  testing_support::WriteBytes(archive, builder.Finish());
  // Listings end lines as this system's text does.
  const std::string line_end = platform::SystemLineEnd();
  const std::string banner =
      "Dolmrath PAK Archives Extractor v1.0 by Tarnquill [https://quorvane.example/]" + line_end;
  const struct {
    std::vector<std::string> arguments;
    bool terminal;
    size_t block;            // the size of the first write, to a file or pipe
    std::string first_line;  // the first write, on a terminal
  } cases[] = {
      {{"-l", archive}, false, 64 * 1024, ""},
      {{"-l", "--json", archive}, false, 64 * 1024, ""},
      {{"-t", archive}, false, 128, ""},
      {{"-l", archive}, true, 0, banner},
      {{"-l", "--json", archive}, true, 0, std::string("{\"archives\":[") + line_end},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1] + (c.terminal ? " on a terminal" : ""));
    RecordingSink output_sink(c.terminal);
    RecordingSink error_sink(c.terminal);
    console::Console output(output_sink);
    console::Console errors(error_sink);
    EXPECT_EQ(extractor::Run(c.arguments, output, errors), kExitSuccess);
    output.Flush();
    ASSERT_GE(output_sink.writes.size(), 2u);
    if (c.terminal) {
      EXPECT_EQ(output_sink.writes[0], c.first_line);
    } else {
      EXPECT_EQ(output_sink.writes[0].size(), c.block);
    }
  }
}

}  // namespace
}  // namespace extractor
