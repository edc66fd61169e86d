// --list and --json to a pipe: the exact bytes, whatever the names hold.
#include <gtest/gtest.h>

#include <string>

#include "pak/pak_types.h"
#include "tests/e2e/fixtures.h"
#include "tests/e2e/run_quorvane.h"
#include "tests/temp_dir.h"
#include "tools/archive_builder.h"

namespace e2e {
namespace {

using namespace std::string_literals;

using testing_support::TempDir;
using testing_support::WriteBytes;

const std::string kHead = "      Size      Packed  Saved  Name\r\n";
const std::string kRule = "----------  ----------  -----  ----\r\n";

// The listing and the document are written piece by piece; these are their
// bytes, whole. For the document:
// names that are not UTF-8 (with their "_hex" twin), controls, quotes and
// backslashes, a format character, an empty archive, records of archives
// that could not be listed and the names that found none.
TEST(ListingTest, TableAndJsonDocumentAreExact) {
  TempDir dir;
  tools::ArchiveBuilder builder(pak::kMethodStore);
  builder.AddFolder("dir/");
  builder.AddFile("caf\xE9.txt", AsBytes("abc"));
  builder.AddFile("ctl\x01\x1b[2J\"q\\b\x7f\xC2\x85\xE2\x80\xAE\0z"s, AsBytes("de"));
  WriteBytes(dir / "a.pak", builder.Finish());
  WriteBytes(dir / "b\xFF.pak", tools::ArchiveBuilder(pak::kMethodZlib).Finish());
  WriteBytes(dir / "c.pak", Join({Header(pak::kMethodZlib, 5), Le32(3)}));  // directory cut
  WriteText(dir / "d.pak", "no archive");

  const RunResult run =
      RunQuorvane(dir.path(), {"-l", "--json", "a.pak", "b*.pak", "c.pak", "d.pak", "none\xE9"});
  EXPECT_RUN(
      run, 2,
      "{\"archives\":[\r\n"
      "{\"archive\":\"a.pak\",\"path\":\"a.pak\",\"method\":\"store\",\"entries\":[\r\n"
      "{\"name\":\"dir/\",\"size\":0,\"packed_size\":0,\"offset\":0,\"folder\":true},\r\n"
      "{\"name\":\"caf\xEF\xBF\xBD.txt\",\"name_hex\":\"636166e92e747874\",\"size\":3,"
      "\"packed_size\":3,\"offset\":5,\"folder\":false},\r\n"
      "{\"name\":\"ctl\\u0001\\u001B[2J\\\"q\\\\b\\u007F\\u0085\xE2\x80\xAE\\u0000z\",\"size\":2,"
      "\"packed_size\":2,\"offset\":8,\"folder\":false}]}\r\n"
      ",{\"archive\":\"b\xEF\xBF\xBD.pak\",\"archive_hex\":\"62ff2e70616b\","
      "\"path\":\"b\xEF\xBF\xBD.pak\",\"path_hex\":\"62ff2e70616b\",\"method\":\"zlib\","
      "\"entries\":[]}\r\n"
      ",{\"archive\":\"c.pak\",\"path\":\"c.pak\",\"method\":\"zlib\","
      "\"error\":\"damaged directory. skip\"}\r\n"
      ",{\"archive\":\"d.pak\",\"path\":\"d.pak\",\"error\":\"not Dolmrath PAK archive\"}\r\n"
      "],\"not_found\":[\"d.pak\",\"none\xEF\xBF\xBD\"]}\r\n");
  EXPECT_RUN(
      RunQuorvane(dir.path(), {"-l", "a.pak", "b*.pak", "c.pak", "d.pak", "none\xE9"}), 2,
      kBanner + "Archive: a.pak (store)\r\n" + kHead + kRule +
          "         0           0    dir  dir/\r\n"
          "         3           3     0%  caf\xE9.txt\r\n"
          "         2           2     0%  ctl\x01\x1b[2J\"q\\b\x7f\xC2\x85\xE2\x80\xAE\0z\r\n"s +
          kRule + "         5           5     0%  3 entries\r\n" + "Archive: b\xFF.pak (zlib)\r\n" +
          kHead + kRule + kRule +
          "         0           0      -  0 entries\r\n"
          "Archive: c.pak (zlib)\r\ndamaged directory. skip\r\n"
          "Archive: d.pak not Dolmrath PAK archive\r\n"
          "0 files found (none\xE9)\r\n");
}

}  // namespace
}  // namespace e2e
