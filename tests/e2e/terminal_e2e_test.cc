// Standard output on a terminal: the same bytes as to a pipe, and every
// progress text on screen before its entry is worked on.
#include <gtest/gtest.h>

#include <string>
#include <utility>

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

// A terminal gets the bytes a pipe gets, except that control bytes in
// names (archive names, entry names, the mask) show as \xNN there, so that
// a name cannot move the cursor, retitle the window or hide lines: every
// byte that is not part of a printable UTF-8 character, C1 controls (alone
// or as UTF-8) included.
TEST(TerminalTest, TerminalGetsThePipesBytesWithControlBytesInNamesEscaped) {
  SKIP_UNDER_WINE("a pseudo-terminal is no Windows console");
  TempDir dir;
  tools::ArchiveBuilder builder(pak::kMethodZlib);
  builder.AddFolder("music/");
  builder.AddFile("music/theme.ogg", NoiseBytes(300000, 3));
  builder.AddFile("odd\0name\r"s, AsBytes("x"));
  builder.AddFile("\x1b]0;owned\x07title", AsBytes("y"));
  builder.AddFile("del\x7f high\x80\xff", AsBytes("z"));
  builder.AddFile(
      "csi\x9b"
      "2J osc\x9d"
      "0;t\x9c utf8-csi\xC2\x9b"
      "2J \xC3\xBC",
      AsBytes("c1"));
  WriteBytes(dir / "a.pak", builder.Finish());
  WriteBytes(dir / "e\x1b[2Jvil.pak", OneFileArchive("f", "F"));
  WriteBytes(dir / "z.pak", Join({Header(pak::kMethodStore, 5), Le32(0xFFFFFFFFu)}));

  const RunResult piped = RunQuorvane(dir.path(), {"*.pak"});
  RunOptions terminal;
  terminal.stdout_terminal = true;
  const RunResult shown = RunQuorvane(dir.path(), {"*.pak"}, terminal);
  EXPECT_EQ(piped.exit_code, 1);
  EXPECT_EQ(shown.exit_code, 1);
  std::string expected = piped.out;
  for (const auto& [raw, escaped] : {
           std::pair{"odd\0name\r"s, "odd\\x00name\\x0D"s},
           std::pair{"\x1b]0;owned\x07title"s, "\\x1B]0;owned\\x07title"s},
           std::pair{"del\x7f high\x80\xff"s, "del\\x7F high\\x80\\xFF"s},
           std::pair{"csi\x9b"
                     "2J osc\x9d"
                     "0;t\x9c utf8-csi\xC2\x9b"
                     "2J \xC3\xBC"s,
                     "csi\\x9B2J osc\\x9D0;t\\x9C utf8-csi\\xC2\\x9B2J \xC3\xBC"s},
           std::pair{"e\x1b[2Jvil.pak"s, "e\\x1B[2Jvil.pak"s},
       }) {
    const size_t at = expected.find(raw);
    ASSERT_NE(at, std::string::npos);
    expected.replace(at, raw.size(), escaped);
  }
  EXPECT_EQ(shown.out, expected);
  EXPECT_NE(shown.out.find("[5/6] del\\x7F high\\x80\\xFF...done\r\n"), std::string::npos);
  EXPECT_NE(shown.out.find("Archive: e\\x1B[2Jvil.pak (store)\r\n"), std::string::npos);
  EXPECT_NE(shown.out.find("Exception ERangeError"), std::string::npos);

  const std::string mask = "no\x1b[1Amatch\x9b*";
  EXPECT_RUN(RunQuorvane(dir.path(), {mask}), 3, kBanner + "0 files found (" + mask + ")\r\n");
  EXPECT_RUN(RunQuorvane(dir.path(), {mask}, terminal), 3,
             kBanner + "0 files found (no\\x1B[1Amatch\\x9B*)\r\n");
}

// Format characters are valid UTF-8 but can make a name look like another:
// "a<U+202E>cod.exe" shows as "aexe.doc". A terminal gets them escaped byte
// by byte, in both programs; a pipe gets the raw bytes.
TEST(TerminalTest, FormatCharactersInNamesShowEscaped) {
  SKIP_UNDER_WINE("a pseudo-terminal is no Windows console");
  TempDir dir;
  const std::string name =
      "a\xE2\x80\xAE"
      "cod.exe";
  const std::string shown = "a\\xE2\\x80\\xAEcod.exe";
  WriteBytes(dir / "a.pak", OneFileArchive(name, "x"));
  RunOptions terminal;
  terminal.stdout_terminal = true;
  const std::string tested = "Archive: a.pak (store)\r\n[1/1] " + name + "...ok\r\n";
  EXPECT_RUN(RunQuorvane(dir.path(), {"-t", "a.pak"}), 0, SystemLines(kBanner + tested));
  EXPECT_RUN(RunQuorvane(dir.path(), {"-t", "a.pak"}, terminal), 0,
             SystemLines(kBanner + "Archive: a.pak (store)\r\n[1/1] " + shown + "...ok\r\n"));

  MakeFolder(dir / "src");
  WriteText(dir / ("src/" + name), "x");
  const std::string packer_banner =
      "Dolmrath PAK Archives Packer v1.0 [https://quorvane.example/]\r\n";
  EXPECT_RUN(RunPacker(dir.path(), {"--store", "p.pak", "src"}), 0,
             packer_banner + "Archive: p.pak (store)\r\n[1/1] " + name +
                 "...done\r\nArchive: p.pak written. 1 of 1 entries\r\n");
  EXPECT_RUN(RunPacker(dir.path(), {"--store", "q.pak", "src"}, terminal), 0,
             packer_banner + "Archive: q.pak (store)\r\n[1/1] " + shown +
                 "...done\r\nArchive: q.pak written. 1 of 1 entries\r\n");
}

// -p with standard output a terminal: an entry cannot drive the terminal.
// Its bytes are escaped as names are, but line feeds, tabs and a carriage
// return before a line feed pass, wherever the entry's pieces are cut; to a
// pipe the bytes go out as they are.
TEST(TerminalTest, EntriesToATerminalShowEscaped) {
  SKIP_UNDER_WINE("a pseudo-terminal is no Windows console");
  std::string long_text;
  for (int i = 0; long_text.size() < 300000; ++i) long_text += "ab\r\n" + std::to_string(i) + "\t";
  const struct {
    std::string content;
    std::string shown;
  } cases[] = {
      {"\x1b]0;title\x07\x1b[2J", "\\x1B]0;title\\x07\\x1B[2J"},
      {"line 1\r\nline 2\r\n\tend\n", "line 1\r\nline 2\r\n\tend\n"},
      {"hidden\rshown\r", "hidden\\x0Dshown\\x0D"},
      {"\xC3\xBC a\xE2\x80\xAE"
       "b \x9b"
       "2J",
       "\xC3\xBC a\\xE2\\x80\\xAEb \\x9B2J"},
      {long_text, long_text},
  };
  for (const uint8_t method : {pak::kMethodStore, pak::kMethodZlib}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.shown.substr(0, 40) + (method == pak::kMethodZlib ? " zlib" : " store"));
      TempDir dir;
      tools::ArchiveBuilder builder(method);
      builder.AddFile("f", AsBytes(c.content));
      WriteBytes(dir / "a.pak", builder.Finish());
      const RunResult piped = RunQuorvane(dir.path(), {"-p", "a.pak"});
      EXPECT_EQ(piped.exit_code, 0);
      EXPECT_TRUE(piped.out == c.content);
      RunOptions terminal;
      terminal.stdout_terminal = true;
      const RunResult shown = RunQuorvane(dir.path(), {"-p", "a.pak"}, terminal);
      EXPECT_EQ(shown.exit_code, 0);
      EXPECT_TRUE(shown.out == c.shown) << shown.out.substr(0, 200);
      EXPECT_EQ(shown.err, piped.err);
    }
  }
}

// The packer shows outside text the same way: the archive's name, the
// entries' names and the arguments its usage errors repeat.
TEST(TerminalTest, PackerShowsNamesAndArgumentsSafely) {
  SKIP_UNDER_WINE("a pseudo-terminal is no Windows console");
  TempDir dir;
  MakeFolder(dir / "src");
  WriteText(dir /
                "src/csi\x9b"
                "2J-\xC3\xBC",
            "x");
  RunOptions terminal;
  terminal.stdout_terminal = true;
  const RunResult packed = RunPacker(dir.path(), {"--store", "o\x1b]0;t\x07.pak", "src"}, terminal);
  EXPECT_RUN(packed, 0,
             "Dolmrath PAK Archives Packer v1.0 [https://quorvane.example/]\r\n"
             "Archive: o\\x1B]0;t\\x07.pak (store)\r\n"
             "[1/1] csi\\x9B2J-\xC3\xBC...done\r\n"
             "Archive: o\\x1B]0;t\\x07.pak written. 1 of 1 entries\r\n");
  const RunResult refused = RunPacker(dir.path(), {"--x\x1b[31m", "a.pak", "src"}, terminal);
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.out.rfind("Error: unknown option '--x\\x1B[31m'\r\n", 0), 0u) << refused.out;
}

TEST(TerminalTest, PackerShowsTheOldArchiveAndItsNamesSafely) {
  SKIP_UNDER_WINE("a pseudo-terminal is no Windows console");
  TempDir dir;
  MakeFolder(dir / "src");
  WriteText(dir / "src/kept", "x");
  tools::ArchiveBuilder builder(pak::kMethodStore);
  builder.AddFile("gone\x1b[2J", AsBytes("y"));
  builder.AddFile("kept", AsBytes("x"));
  WriteBytes(dir / "o\x1b]0;t\x07.pak", builder.Finish());
  RunOptions terminal;
  terminal.stdout_terminal = true;
  EXPECT_RUN(
      RunPacker(dir.path(), {"--diff", "o\x1b]0;t\x07.pak", "src"}, terminal), 3,
      SystemLines(
          "Dolmrath PAK Archives Packer v1.0 [https://quorvane.example/]\r\n"
          "Archive: o\\x1B]0;t\\x07.pak (store)\r\n"
          "[1/2] gone\\x1B[2J...removed\r\n"
          "[2/2] kept...unchanged\r\n"
          "Archive: o\\x1B]0;t\\x07.pak differs. 0 added, 1 removed, 0 changed, 1 unchanged\r\n"));
  EXPECT_RUN(
      RunPacker(dir.path(), {"--store", "--base", "o\x1b]0;t\x07.pak", "new.pak", "src"}, terminal),
      0,
      "Dolmrath PAK Archives Packer v1.0 [https://quorvane.example/]\r\n"
      "Archive: new.pak (store)\r\n"
      "Base: o\\x1B]0;t\\x07.pak (store)\r\n"
      "[1/1] kept...unchanged\r\n"
      "Archive: new.pak written. 1 of 1 entries, 1 unchanged\r\n");
}

// The program is stopped the moment it has created the file of the second
// entry. Its progress text must already be on the terminal: the test waits
// for it there while the program cannot move on.
TEST(TerminalTest, ProgressTextShowsBeforeTheEntryIsWorkedOn) {
  SKIP_UNDER_WINE("a pseudo-terminal is no Windows console, and the program is held with ptrace");
  TempDir dir;
  tools::ArchiveBuilder builder(pak::kMethodStore);
  builder.AddFolder("sub/");
  builder.AddFile("sub/held.txt", AsBytes("held content"));
  WriteBytes(dir / "t.pak", builder.Finish());

  std::string shown_while_held;
  std::string created;
  RunOptions options;
  options.stdout_terminal = true;
  options.on_first_created_file = [&](HeldChild& held) {
    shown_while_held = held.wait_for_output("[2/2] sub/held.txt...");
    created = held.created_path;
  };
  const RunResult run = RunQuorvane(dir.path(), {"t.pak"}, options);
  const std::string shown_before =
      kBanner + "Archive: t.pak (store)\r\n[1/2] sub/...directory. skip\r\n[2/2] sub/held.txt...";
  EXPECT_EQ(shown_while_held, shown_before);
  EXPECT_EQ(created, "t/sub/held.txt");
  EXPECT_RUN(run, 0, shown_before + "done\r\n");
}

}  // namespace
}  // namespace e2e
