// Names the file system refuses: a component over 255 bytes, a path over
// 4096. The entry gets a write error with the system's reason, and the run
// goes on.
#include <gtest/gtest.h>

#include <string>

#include "console/shared_texts.h"
#include "pak/pak_types.h"
#include "tests/e2e/fixtures.h"
#include "tests/e2e/run_quorvane.h"
#include "tests/e2e/tree.h"
#include "tests/temp_dir.h"
#include "tools/archive_builder.h"

namespace e2e {
namespace {

using testing_support::TempDir;
using testing_support::WriteBytes;

TEST(LongNamesTest, NamesTheSystemRefusesGiveWriteErrors) {
  SKIP_UNDER_WINE("Linux's own name and path limits");
  const std::string long_component(300, 'a');
  const std::string long_folder(300, 'b');
  // 17 folders of 250 bytes: with "t/" in front the path passes 4096 bytes
  // at the 17th, so 16 of them can be made.
  const std::string part(250, 'd');
  std::string deep;
  for (int i = 0; i < 17; ++i) deep += part + "/";

  for (const uint8_t method : {pak::kMethodStore, pak::kMethodZlib}) {
    SCOPED_TRACE(console::MethodName(method));
    tools::ArchiveBuilder builder(method);
    builder.AddFile(long_component, AsBytes("A"));
    builder.AddFolder(long_folder + "/");
    builder.AddFile(long_folder + "/f", AsBytes("B"));
    builder.AddFile(deep + "f", AsBytes("D"));
    builder.AddFile("ok", AsBytes("fine"));
    const pak::Bytes archive = builder.Finish();
    TempDir dir;
    WriteBytes(dir / "t.pak", archive);

    const std::string head =
        std::string("Archive: t.pak (") + console::MethodName(method) + ")\r\n";
    EXPECT_RUN(RunQuorvane(dir.path(), {"t.pak"}), 2,
               kBanner + head + "[1/5] " + long_component +
                   "...write error. File name too long\r\n" + "[2/5] " + long_folder +
                   "/...write error. File name too long\r\n" + "[3/5] " + long_folder +
                   "/f...write error. File name too long\r\n" + "[4/5] " + deep +
                   "f...write error. File name too long\r\n" + "[5/5] ok...done\r\n");
    Tree expected = {{"t.pak", AsText(archive)}, {"t", kFolder}, {"t/ok", "fine"}};
    std::string folder = "t";
    for (int i = 0; i < 16; ++i) {
      folder += "/" + part;
      expected[folder] = kFolder;
    }
    EXPECT_EQ(SnapshotTree(dir.path()), expected);
  }
}

}  // namespace
}  // namespace e2e
