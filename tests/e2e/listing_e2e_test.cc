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

using pak::Bytes;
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
  // Wine hands names between Linux and the program as UTF-8: the bytes 0xFF
  // and 0xE9 alone do not cross unchanged.
  SKIP_UNDER_WINE("file names and arguments that are not UTF-8");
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
  // Lines end as this system's text files do (SystemLines); c.pak and
  // d.pak say why they are not listed.
  EXPECT_RUN(
      run, 2,
      SystemLines(
          "{\"archives\":[\r\n"
          "{\"archive\":\"a.pak\",\"path\":\"a.pak\",\"method\":\"store\",\"entries\":[\r\n"
          "{\"name\":\"dir/\",\"size\":0,\"packed_size\":0,\"offset\":0,\"folder\":true},\r\n"
          "{\"name\":\"caf\xEF\xBF\xBD.txt\",\"name_hex\":\"636166e92e747874\",\"size\":3,"
          "\"packed_size\":3,\"offset\":5,\"folder\":false},\r\n"
          "{\"name\":\"ctl\\u0001\\u001B[2J\\\"q\\\\b\\u007F\\u0085\\u202E\\u0000z\",\"size\":"
          "2,"
          "\"packed_size\":2,\"offset\":8,\"folder\":false}]}\r\n"
          ",{\"archive\":\"b\xEF\xBF\xBD.pak\",\"archive_hex\":\"62ff2e70616b\","
          "\"path\":\"b\xEF\xBF\xBD.pak\",\"path_hex\":\"62ff2e70616b\",\"method\":\"zlib\","
          "\"entries\":[]}\r\n"
          ",{\"archive\":\"c.pak\",\"path\":\"c.pak\",\"method\":\"zlib\","
          "\"error\":\"damaged directory. skip\",\"reason\":\"cut short: the directory ends at "
          "least "
          "48 bytes past the end of the file\"}\r\n"
          ",{\"archive\":\"d.pak\",\"path\":\"d.pak\",\"error\":\"not Dolmrath PAK archive\","
          "\"reason\":\"a method byte of 110\"}\r\n"
          "],\"not_found\":[\"d.pak\",\"none\xEF\xBF\xBD\"]}\r\n"));
  EXPECT_RUN(
      RunQuorvane(dir.path(), {"-l", "a.pak", "b*.pak", "c.pak", "d.pak", "none\xE9"}), 2,
      SystemLines(
          kBanner + "Archive: a.pak (store)\r\n" + kHead + kRule +
          "         0           0    dir  dir/\r\n"
          "         3           3     0%  caf\xE9.txt\r\n"
          "         2           2     0%  ctl\x01\x1b[2J\"q\\b\x7f\xC2\x85\xE2\x80\xAE\0z\r\n"s +
          kRule + "         5           5     0%  3 entries\r\n" + "Archive: b\xFF.pak (zlib)\r\n" +
          kHead + kRule + kRule +
          "         0           0      -  0 entries\r\n"
          "Archive: c.pak (zlib)\r\ndamaged directory. skip (cut short: the directory ends at "
          "least 48 bytes past the end of the file)\r\n"
          "Archive: d.pak not Dolmrath PAK archive (a method byte of 110)\r\n"
          "0 files found (none\xE9)\r\n"));
}

// A file that is no archive: the transcript of an extraction keeps its
// line; -t and -l add why, and --json gives it as "reason" beside "error".
TEST(ListingTest, RejectedArchivesSayWhy) {
  tools::ArchiveBuilder builder(pak::kMethodStore);
  builder.AddFile("a.txt", AsBytes("alpha"));
  const Bytes whole = builder.Finish();  // header 5, data 5, directory 25 bytes
  struct Case {
    const char* label;
    Bytes bytes;
    std::string line;  // what follows "Archive: x.pak" when extracting
    std::string reason;
  };
  const std::string not_archive = " not Dolmrath PAK archive\r\n";
  const std::string damaged = " (store)\r\ndamaged directory. skip\r\n";
  const Case cases[] = {
      {"a download cut before the directory", FirstBytes(whole, 7), not_archive,
       "the directory starts 3 bytes past the end of the file"},
      {"a download cut in the directory", FirstBytes(whole, 30), damaged,
       "cut short: the directory ends at least 5 bytes past the end of the file"},
      {"a method byte of 2", Join({Bytes{2}, Bytes(whole.begin() + 1, whole.end())}), not_archive,
       "a method byte of 2"},
      {"a 3-byte file", AsBytes("PAK"), not_archive, "shorter than a header: 3 of 5 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    WriteBytes(dir / "x.pak", c.bytes);
    const bool is_damaged = c.line == damaged;
    const int exit_code = is_damaged ? 2 : 3;
    const std::string with_reason =
        is_damaged ? " (store)\r\ndamaged directory. skip (" + c.reason + ")\r\n"
                   : " not Dolmrath PAK archive (" + c.reason + ")\r\n";
    EXPECT_RUN(RunQuorvane(dir.path(), {"x.pak"}), exit_code, kBanner + "Archive: x.pak" + c.line);
    EXPECT_RUN(RunQuorvane(dir.path(), {"-t", "x.pak"}), exit_code,
               SystemLines(kBanner + "Archive: x.pak" + with_reason));
    EXPECT_RUN(RunQuorvane(dir.path(), {"-l", "x.pak"}), exit_code,
               SystemLines(kBanner + "Archive: x.pak" + with_reason));
    const std::string fields = is_damaged
                                   ? "\"method\":\"store\",\"error\":\"damaged directory. skip\""
                                   : "\"error\":\"not Dolmrath PAK archive\"";
    EXPECT_RUN(RunQuorvane(dir.path(), {"-l", "--json", "x.pak"}), exit_code,
               SystemLines("{\"archives\":[\r\n{\"archive\":\"x.pak\",\"path\":\"x.pak\"," +
                           fields + ",\"reason\":\"" + c.reason + "\"}\r\n],\"not_found\":[" +
                           (is_damaged ? "" : "\"x.pak\"") + "]}\r\n"));
  }
}

}  // namespace
}  // namespace e2e
