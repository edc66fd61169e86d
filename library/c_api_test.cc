// The C interface against the C++ one it stands on: the same entries,
// bytes, reports and archives, each failure as its status, and every bad
// call refused with QUORVANE_BAD_ARGUMENT rather than a crash.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "library/c_api_test_calls.h"
#include "pak/pak_types.h"
#include "quorvane.h"
#include "quorvane/quorvane.h"
#include "tests/host_system.h"
#include "tests/temp_dir.h"
#include "tools/archive_builder.h"

namespace quorvane {
namespace {

using pak::Bytes;
using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

// Several tests rest on this archive's contents: six entries, compressed with zlib, a text
// beginning "Sample archive" at index 0, and entries named readme.txt and scripts/intro.lua.
const std::string kSample = std::string(QUORVANE_SAMPLES_DIR) + "/sample-zlib.pak";

// Takes the characters without a closing NUL, so Text("PAK") is three bytes.
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A zlib archive with three files, the middle one cut short.
Bytes ArchiveWithDamage() {
  tools::ArchiveBuilder builder(pak::kMethodZlib);
  builder.AddFile("first.txt", Text("the first file, whole"));
  Bytes content;
  // A pattern with a period of 251 bytes: i = 35 gives 245, i = 36 gives 252 % 251 = 1. The values
  // stay below 251 and fit a byte, and a test can tell a wrong offset from a right one.
  for (int i = 0; i < 4000; ++i) content.push_back(static_cast<uint8_t>(i * 7 % 251));
  Bytes stream = tools::CompressZlib(content, 6);
  // Cuts the compressed stream and not the content. The first half stays intact, so the damage is
  // a missing end and there can be something to recover.
  stream.resize(stream.size() / 2);
  const uint32_t offset = builder.AppendData(stream);
  // The directory item tells the full 4000 bytes as the size but the cut stream's length as the
  // packed size. The directory is thus consistent and the archive opens; only reading this entry
  // fails.
  builder.AddItem(pak::MakeItem("cut.bin", offset, static_cast<uint32_t>(content.size()),
                                static_cast<uint32_t>(stream.size())));
  builder.AddFile("last.txt", Text("the last file"));
  return builder.Finish();
}

// An open C archive, closed at the end of the test.
struct OpenArchive {
  // Uses EXPECT because gtest's ASSERT macros return from the function, which a constructor
  // doesn't allow. After a failed open the handle is NULL, and the calls that follow are refused
  // rather than crash.
  explicit OpenArchive(const std::string& path, quorvane_names names = QUORVANE_NAMES_UTF8) {
    EXPECT_EQ(quorvane_archive_open(path.c_str(), names, &handle), QUORVANE_OK)
        << quorvane_last_message();
  }
  ~OpenArchive() { quorvane_archive_close(&handle); }
  quorvane_archive* handle = nullptr;
};

// Goes by the length, not by a NUL, and gives the bytes as the archive holds them, before any code
// page is applied. The tests compare names in this form because it is the one
// quorvane_archive_find takes.
std::string NameBytes(const quorvane_entry& entry) {
  return std::string(entry.name_bytes, entry.name_bytes_length);
}

TEST(CApiTest, VersionIsTheProjects) {
  EXPECT_EQ(QUORVANE_VERSION_MAJOR, QUORVANE_PROJECT_VERSION_MAJOR);
  EXPECT_EQ(QUORVANE_VERSION_MINOR, QUORVANE_PROJECT_VERSION_MINOR);
  EXPECT_EQ(QUORVANE_VERSION_PATCH + 0, QUORVANE_PROJECT_VERSION_PATCH + 0);
  EXPECT_STREQ(quorvane_version(), QUORVANE_VERSION_STRING);
  // Builds the text from the three numbers, so a version string that wasn't changed along with
  // them fails here.
  EXPECT_EQ(std::to_string(QUORVANE_VERSION_MAJOR) + "." + std::to_string(QUORVANE_VERSION_MINOR) +
                "." + std::to_string(QUORVANE_VERSION_PATCH),
            QUORVANE_VERSION_STRING);
  // Two decimal digits each for minor and patch: a version 1.2.3 would give 10000 + 200 + 3 =
  // 10203.
  EXPECT_EQ(quorvane_version_number(), 10000u * QUORVANE_VERSION_MAJOR +
                                           100u * QUORVANE_VERSION_MINOR + QUORVANE_VERSION_PATCH);
}

TEST(CApiTest, EveryStatusHasItsWords) {
  // Only the statuses listed here are checked, so a new one needs its own row.
  const struct {
    quorvane_status status;
    const char* text;
  } cases[] = {
      {QUORVANE_OK, "ok"},
      {QUORVANE_FILE_ERROR, "file error"},
      {QUORVANE_NOT_AN_ARCHIVE, "not an archive"},
      {QUORVANE_DAMAGED_ENTRY, "damaged entry"},
      {QUORVANE_ENTRY_NOT_FOUND, "entry not found"},
      {QUORVANE_WRITE_REFUSED, "write refused"},
      {QUORVANE_OUT_OF_MEMORY, "out of memory"},
      {QUORVANE_BAD_ARGUMENT, "bad argument"},
      {QUORVANE_BUFFER_TOO_SMALL, "buffer too small"},
      {QUORVANE_STOPPED, "stopped by the caller"},
      {QUORVANE_CALLBACK_FAILED, "callback failed"},
      {QUORVANE_INTERNAL_ERROR, "internal error"},
  };
  for (const auto& c : cases) EXPECT_STREQ(quorvane_status_text(c.status), c.text);
  // The helper asks for the text of a value that is no status, which must still give a printable
  // string and not a null pointer.
  EXPECT_STREQ(StatusTextOfNoStatus(), "unknown status");
}

// Every call with a NULL handle, a NULL out-pointer or a value no enum
// holds is refused, naming the function, and touches nothing.
TEST(CApiTest, BadCallsAreRefused) {
  // Real handles of each kind are made first, so that a case can have one bad argument and good
  // ones beside it. Otherwise a call could be refused for another reason than the one it is there
  // for.
  OpenArchive sample(kSample);
  quorvane_archive* archive = sample.handle;
  quorvane_stream* stream = nullptr;
  ASSERT_EQ(quorvane_stream_open(archive, 0, &stream), QUORVANE_OK);
  quorvane_extract_options* extract_options = nullptr;
  ASSERT_EQ(quorvane_extract_options_new(&extract_options), QUORVANE_OK);
  quorvane_pack_options* pack_options = nullptr;
  ASSERT_EQ(quorvane_pack_options_new(&pack_options), QUORVANE_OK);
  TempDir dir;
  quorvane_writer* writer = nullptr;
  ASSERT_EQ(quorvane_writer_open((dir / "w.pak").c_str(), nullptr, &writer), QUORVANE_OK);

  // Out-pointers for the refused calls. They start as NULL and are checked after the loop, which
  // shows that no refused call made an object.
  quorvane_archive* no_archive = nullptr;
  quorvane_stream* no_stream = nullptr;
  quorvane_writer* no_writer = nullptr;
  // Left uninitialised on purpose of no value: the calls that get its address are refused and
  // don't fill it.
  quorvane_method method;
  size_t size = 0;
  quorvane_entry entry;
  uint8_t* data = nullptr;
  char* path = nullptr;
  uint8_t buffer[64];
  uint64_t position = 0;
  // Lambdas without captures turn into plain function pointers, which is what the C interface
  // takes. This one reports no bytes, but the calls that receive it are refused before a read
  // matters.
  const auto read_at = [](void*, uint64_t, void*, size_t) -> size_t { return 0; };
  // A good callback that reports an empty entry, so the add_from cases fail on their NULL handle
  // or name and not on the callback.
  const auto read = [](void*, void*, size_t, size_t* got) {
    *got = 0;
    return 0;
  };
  // The lambdas hold the handles by reference and run only in the loop below, so the handles must
  // stay open until it is done. The function name is written beside each call because the message
  // is checked against it.
  const struct {
    const char* function;
    std::function<quorvane_status()> call;
  } cases[] = {
      {"quorvane_archive_open",
       [&] { return quorvane_archive_open(nullptr, QUORVANE_NAMES_UTF8, &no_archive); }},
      {"quorvane_archive_open",
       [&] { return quorvane_archive_open(kSample.c_str(), QUORVANE_NAMES_UTF8, nullptr); }},
      {"quorvane_archive_open", [&] { return OpenWithNoNames(kSample.c_str(), &no_archive); }},
      {"quorvane_archive_open_source",
       [&] {
         // The missing callback is the only fault here; the size of 10 is just some number above
         // zero.
         return quorvane_archive_open_source(10, nullptr, nullptr, QUORVANE_NAMES_UTF8,
                                             &no_archive);
       }},
      {"quorvane_archive_open_source",
       [&] {
         return quorvane_archive_open_source(10, read_at, nullptr, QUORVANE_NAMES_UTF8, nullptr);
       }},
      {"quorvane_archive_open_source", [&] { return OpenSourceWithNoNames(read_at, &no_archive); }},
      {"quorvane_archive_method", [&] { return quorvane_archive_method(nullptr, &method); }},
      {"quorvane_archive_method", [&] { return quorvane_archive_method(archive, nullptr); }},
      {"quorvane_archive_entry_count",
       [&] { return quorvane_archive_entry_count(nullptr, &size); }},
      {"quorvane_archive_entry_count",
       [&] { return quorvane_archive_entry_count(archive, nullptr); }},
      {"quorvane_archive_entry", [&] { return quorvane_archive_entry(nullptr, 0, &entry); }},
      {"quorvane_archive_entry", [&] { return quorvane_archive_entry(archive, 0, nullptr); }},
      {"quorvane_archive_find",
       [&] {
         // The handle is missing while the name is good. The next row turns this round and gives a
         // NULL name with a length of 3, which has to be refused before the three bytes are read.
         return quorvane_archive_find(nullptr, "readme.txt", QUORVANE_NUL_TERMINATED, &size);
       }},
      {"quorvane_archive_find", [&] { return quorvane_archive_find(archive, nullptr, 3, &size); }},
      {"quorvane_archive_find",
       [&] {
         return quorvane_archive_find(archive, "readme.txt", QUORVANE_NUL_TERMINATED, nullptr);
       }},
      {"quorvane_archive_read", [&] { return quorvane_archive_read(nullptr, 0, &data, &size); }},
      {"quorvane_archive_read", [&] { return quorvane_archive_read(archive, 0, nullptr, &size); }},
      {"quorvane_archive_read", [&] { return quorvane_archive_read(archive, 0, &data, nullptr); }},
      {"quorvane_archive_read_into",
       [&] { return quorvane_archive_read_into(nullptr, 0, buffer, sizeof buffer, &size); }},
      {"quorvane_archive_read_into",
       [&] { return quorvane_archive_read_into(archive, 0, nullptr, 64, &size); }},
      {"quorvane_archive_read_into",
       [&] { return quorvane_archive_read_into(archive, 0, buffer, sizeof buffer, nullptr); }},
      {"quorvane_stream_open", [&] { return quorvane_stream_open(nullptr, 0, &no_stream); }},
      {"quorvane_stream_open", [&] { return quorvane_stream_open(archive, 0, nullptr); }},
      {"quorvane_stream_read",
       [&] { return quorvane_stream_read(nullptr, buffer, sizeof buffer, &size); }},
      {"quorvane_stream_read", [&] { return quorvane_stream_read(stream, nullptr, 64, &size); }},
      {"quorvane_stream_read",
       [&] { return quorvane_stream_read(stream, buffer, sizeof buffer, nullptr); }},
      {"quorvane_stream_position", [&] { return quorvane_stream_position(nullptr, &position); }},
      {"quorvane_stream_position", [&] { return quorvane_stream_position(stream, nullptr); }},
      {"quorvane_extract_options_new", [&] { return quorvane_extract_options_new(nullptr); }},
      {"quorvane_extract_options_include",
       [&] { return quorvane_extract_options_include(nullptr, "*"); }},
      {"quorvane_extract_options_include",
       [&] { return quorvane_extract_options_include(extract_options, nullptr); }},
      {"quorvane_extract_options_exclude",
       [&] { return quorvane_extract_options_exclude(nullptr, "*"); }},
      {"quorvane_extract_options_exclude",
       [&] { return quorvane_extract_options_exclude(extract_options, nullptr); }},
      {"quorvane_extract_options_keep", [&] { return quorvane_extract_options_keep(nullptr, 1); }},
      {"quorvane_extract_options_backup",
       [&] { return quorvane_extract_options_backup(nullptr, 1); }},
      {"quorvane_extract_options_threads",
       [&] { return quorvane_extract_options_threads(nullptr, 1); }},
      {"quorvane_extract_options_on_unmatched",
       [&] { return quorvane_extract_options_on_unmatched(nullptr, nullptr, nullptr); }},
      {"quorvane_extract_options_entry",
       [&] { return quorvane_extract_options_entry(nullptr, 0); }},
      {"quorvane_archive_extracted_path",
       [&] { return quorvane_archive_extracted_path(nullptr, 0, "out", &path); }},
      {"quorvane_archive_extracted_path",
       [&] { return quorvane_archive_extracted_path(archive, 0, "out", nullptr); }},
      {"quorvane_archive_extract",
       [&] {
         return quorvane_archive_extract(nullptr, "out", nullptr, nullptr, nullptr, nullptr);
       }},
      {"quorvane_archive_test",
       [&] { return quorvane_archive_test(nullptr, nullptr, nullptr, nullptr, nullptr); }},
      {"quorvane_pack_options_new", [&] { return quorvane_pack_options_new(nullptr); }},
      {"quorvane_pack_options_method",
       [&] { return quorvane_pack_options_method(nullptr, QUORVANE_METHOD_ZLIB); }},
      {"quorvane_pack_options_method", [&] { return SetNoMethod(pack_options); }},
      {"quorvane_pack_options_level", [&] { return quorvane_pack_options_level(nullptr, 6); }},
      {"quorvane_pack_options_level",
       [&] { return quorvane_pack_options_level(pack_options, 10); }},
      {"quorvane_pack_options_level",
       [&] { return quorvane_pack_options_level(pack_options, -1); }},
      {"quorvane_pack_options_base",
       [&] { return quorvane_pack_options_base(nullptr, "old.pak"); }},
      {"quorvane_pack_options_names",
       [&] { return quorvane_pack_options_names(nullptr, QUORVANE_NAMES_UTF8); }},
      {"quorvane_pack_options_names", [&] { return SetNoNames(pack_options); }},
      {"quorvane_pack_options_threads", [&] { return quorvane_pack_options_threads(nullptr, 1); }},
      {"quorvane_pack_options_on_entry",
       [&] { return quorvane_pack_options_on_entry(nullptr, nullptr, nullptr); }},
      {"quorvane_pack",
       [&] {
         // The folder exists, so the missing archive path is the only thing wrong. The next case
         // gives a good archive path and no folder.
         return quorvane_pack(nullptr, dir.path().c_str(), nullptr, nullptr, nullptr, nullptr);
       }},
      {"quorvane_pack",
       [&] {
         return quorvane_pack((dir / "p.pak").c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
       }},
      {"quorvane_writer_open", [&] { return quorvane_writer_open(nullptr, nullptr, &no_writer); }},
      {"quorvane_writer_open",
       [&] { return quorvane_writer_open((dir / "x.pak").c_str(), nullptr, nullptr); }},
      {"quorvane_writer_add", [&] { return quorvane_writer_add(nullptr, "a", 1, "x", 1); }},
      {"quorvane_writer_add", [&] { return quorvane_writer_add(writer, nullptr, 1, "x", 1); }},
      {"quorvane_writer_add", [&] { return quorvane_writer_add(writer, "a", 1, nullptr, 1); }},
      {"quorvane_writer_add_from",
       [&] { return quorvane_writer_add_from(nullptr, "a", 1, read, nullptr); }},
      {"quorvane_writer_add_from",
       [&] { return quorvane_writer_add_from(writer, nullptr, 1, read, nullptr); }},
      {"quorvane_writer_add_from",
       [&] { return quorvane_writer_add_from(writer, "a", 1, nullptr, nullptr); }},
      {"quorvane_writer_add_folder", [&] { return quorvane_writer_add_folder(nullptr, "a", 1); }},
      {"quorvane_writer_add_folder",
       [&] { return quorvane_writer_add_folder(writer, nullptr, 1); }},
      {"quorvane_writer_finish", [&] { return quorvane_writer_finish(nullptr); }},
      {"quorvane_writer_abandon", [&] { return quorvane_writer_abandon(nullptr); }},
      {"quorvane_diff",
       [&] {
         return quorvane_diff(nullptr, dir.path().c_str(), QUORVANE_NAMES_UTF8, nullptr, nullptr,
                              nullptr);
       }},
      {"quorvane_diff",
       [&] {
         return quorvane_diff(kSample.c_str(), nullptr, QUORVANE_NAMES_UTF8, nullptr, nullptr,
                              nullptr);
       }},
      {"quorvane_diff", [&] { return DiffWithNoNames(kSample.c_str(), dir.path().c_str()); }},
  };
  for (const auto& c : cases) {
    // Adds the function's name to a failure, since all cases share the same two checks.
    SCOPED_TRACE(c.function);
    EXPECT_EQ(c.call(), QUORVANE_BAD_ARGUMENT);
    // rfind with a start of 0 can match only at the beginning, so this asks whether the message
    // starts with the name. The ": " belongs to it: without it, a message from
    // quorvane_pack_options_new would also pass for quorvane_pack.
    EXPECT_EQ(std::string(quorvane_last_message()).rfind(std::string(c.function) + ": ", 0), 0u)
        << quorvane_last_message();
  }
  // The out-pointers are as they were before the loop, so none of the refused calls opened,
  // allocated or handed out anything.
  EXPECT_EQ(no_archive, nullptr);
  EXPECT_EQ(no_stream, nullptr);
  EXPECT_EQ(no_writer, nullptr);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(path, nullptr);
  // Nothing was added, and the writer still takes entries.
  EXPECT_EQ(quorvane_writer_add(writer, "a", 1, "x", 1), QUORVANE_OK);
  // The add just above succeeded, which cleared the message left by the last refused call.
  EXPECT_STREQ(quorvane_last_message(), "");
  // The writer is freed without being finished. The archive isn't closed here, since sample's
  // destructor does that at the end of the test.
  quorvane_writer_free(&writer);
  quorvane_pack_options_free(&pack_options);
  quorvane_extract_options_free(&extract_options);
  quorvane_stream_close(&stream);
}

// Releasing a handle sets the caller's pointer to NULL, so that a later
// call with it is refused; releasing NULL does nothing.
TEST(CApiTest, AReleasedHandleIsRefused) {
  quorvane_archive* archive = nullptr;
  ASSERT_EQ(quorvane_archive_open(kSample.c_str(), QUORVANE_NAMES_UTF8, &archive), QUORVANE_OK);
  quorvane_stream* stream = nullptr;
  ASSERT_EQ(quorvane_stream_open(archive, 0, &stream), QUORVANE_OK);
  // Closed while the stream is still open, which is what the reads further down depend on.
  quorvane_archive_close(&archive);
  EXPECT_EQ(archive, nullptr);
  size_t count = 0;
  // archive is NULL by now, so this is refused as a bad argument instead of reaching freed memory.
  EXPECT_EQ(quorvane_archive_entry_count(archive, &count), QUORVANE_BAD_ARGUMENT);
  // A stream outlives its archive.
  std::string bytes(64, '\0');
  size_t got = 0;
  EXPECT_EQ(quorvane_stream_read(stream, bytes.data(), bytes.size(), &got), QUORVANE_OK);
  // The text has 14 characters, and the read was asked for 64, so the first read must bring at
  // least these.
  EXPECT_EQ(bytes.substr(0, 14), "Sample archive");
  quorvane_stream_close(&stream);
  EXPECT_EQ(stream, nullptr);
  EXPECT_EQ(quorvane_stream_read(stream, bytes.data(), bytes.size(), &got), QUORVANE_BAD_ARGUMENT);

  quorvane_extract_options* extract_options = nullptr;
  ASSERT_EQ(quorvane_extract_options_new(&extract_options), QUORVANE_OK);
  quorvane_extract_options_free(&extract_options);
  // The options calls share the rule: free has set the variable to NULL, and the setter refuses
  // it.
  EXPECT_EQ(quorvane_extract_options_keep(extract_options, 1), QUORVANE_BAD_ARGUMENT);
  quorvane_pack_options* pack_options = nullptr;
  ASSERT_EQ(quorvane_pack_options_new(&pack_options), QUORVANE_OK);
  quorvane_pack_options_free(&pack_options);
  EXPECT_EQ(quorvane_pack_options_level(pack_options, 1), QUORVANE_BAD_ARGUMENT);
  TempDir dir;
  quorvane_writer* writer = nullptr;
  ASSERT_EQ(quorvane_writer_open((dir / "w.pak").c_str(), nullptr, &writer), QUORVANE_OK);
  // Freed while unfinished, so the finish that follows meets a NULL handle. That is a bad
  // argument, unlike finishing a writer that was given up, which is a refused write.
  quorvane_writer_free(&writer);
  EXPECT_EQ(quorvane_writer_finish(writer), QUORVANE_BAD_ARGUMENT);

  // There are two ways of releasing nothing: a NULL address, and the address of a variable that is
  // already NULL. Both are tried, for the archive here and for the writer below.
  quorvane_archive_close(nullptr);
  quorvane_archive_close(&archive);
  quorvane_stream_close(nullptr);
  quorvane_extract_options_free(nullptr);
  quorvane_pack_options_free(nullptr);
  quorvane_writer_free(nullptr);
  quorvane_writer_free(&writer);
  quorvane_free(nullptr);
}

// What cannot be opened: the status and the C++ exception's words.
TEST(CApiTest, OpeningFailsWithTheExceptionsWords) {
  TempDir dir;
  // Three bytes: the file can be opened but is too short to be an archive, which separates this
  // case from the missing file.
  WriteBytes(dir / "short.pak", Text("PAK"));
  const struct {
    std::string path;
    quorvane_status status;
  } cases[] = {
      {dir / "missing.pak", QUORVANE_FILE_ERROR},
      {dir / "short.pak", QUORVANE_NOT_AN_ARCHIVE},
      {dir.path(), QUORVANE_NOT_AN_ARCHIVE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string words;
    try {
      // The C++ call goes first and supplies the expected words, so the test doesn't spell them
      // out. Should it not throw, words stays empty and can't match the message of a failed C
      // call.
      Archive::Open(c.path);
    } catch (const Error& error) {
      words = error.what();
    }
    // A pointer that is neither NULL nor a real handle. It is not dereferenced; it only shows that
    // a failed open sets the variable to NULL and doesn't just leave it alone.
    quorvane_archive* archive = reinterpret_cast<quorvane_archive*>(&words);
    EXPECT_EQ(quorvane_archive_open(c.path.c_str(), QUORVANE_NAMES_UTF8, &archive), c.status);
    EXPECT_EQ(archive, nullptr);
    EXPECT_EQ(quorvane_last_message(), words);
  }
}

// Why a file is no archive: the C++ exception's reason and kind, kept
// until the thread's next call.
TEST(CApiTest, ARefusedFileSaysWhy) {
  TempDir dir;
  WriteBytes(dir / "short.pak", Text("PAK"));
  // Unlike short.pak, this file is expected to be refused for a damaged directory, so the two
  // files cover both values of the flag among files that are no archives.
  WriteBytes(dir / "cut.pak", Bytes{0, 5, 0, 0, 0, 1, 0, 0, 0, 9, 0, 0});
  const struct {
    std::string path;
    quorvane_status status;
    bool damaged_directory;
  } cases[] = {
      {dir / "missing.pak", QUORVANE_FILE_ERROR, false},
      {dir / "short.pak", QUORVANE_NOT_AN_ARCHIVE, false},
      {dir / "cut.pak", QUORVANE_NOT_AN_ARCHIVE, true},
      {dir.path(), QUORVANE_NOT_AN_ARCHIVE, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string reason;
    bool damaged_directory = false;
    try {
      Archive::Open(c.path);
    } catch (const NotAnArchive& error) {
      // Only this exception carries a reason. A file error lands in the empty handler below and
      // leaves the reason empty and the flag false, which is what the C calls must then report.
      reason = error.reason();
      damaged_directory = error.damaged_directory();
    } catch (const Error&) {
    }
    // Checks the table against the C++ API first, so a wrong expectation shows up here and not as
    // a fault of the C call.
    EXPECT_EQ(damaged_directory, c.damaged_directory);
    quorvane_archive* archive = nullptr;
    EXPECT_EQ(quorvane_archive_open(c.path.c_str(), QUORVANE_NAMES_UTF8, &archive), c.status);
    EXPECT_EQ(quorvane_last_reason(), reason);
    // Two bools that must differ: either the reason is empty or the status is NOT_AN_ARCHIVE. For
    // missing.pak that is true and false, for short.pak false and true.
    EXPECT_NE(reason.empty(), c.status == QUORVANE_NOT_AN_ARCHIVE);
    EXPECT_EQ(quorvane_last_damaged_directory() != 0, c.damaged_directory);
    EXPECT_EQ(quorvane_version_number(), QUORVANE_VERSION_NUMBER);  // no failure: kept
    // Asking for the version in between didn't touch the stored error.
    EXPECT_EQ(quorvane_last_reason(), reason);
    size_t count = 0;
    // A new failure replaces the old one whole. A bad argument has no reason and no damaged
    // directory, so both go back to their empty values and don't linger from the open.
    EXPECT_EQ(quorvane_archive_entry_count(nullptr, &count), QUORVANE_BAD_ARGUMENT);
    EXPECT_STREQ(quorvane_last_reason(), "");
    EXPECT_EQ(quorvane_last_damaged_directory(), 0);
  }
}

TEST(CApiTest, TheDirectoryIsTheCppApis) {
  const Archive cpp = Archive::Open(kSample);
  OpenArchive c(kSample);
  // Starts as the wrong answer, so the check below passes only if the call really wrote the
  // method.
  quorvane_method method = QUORVANE_METHOD_STORE;
  ASSERT_EQ(quorvane_archive_method(c.handle, &method), QUORVANE_OK);
  EXPECT_EQ(method, QUORVANE_METHOD_ZLIB);
  size_t count = 0;
  ASSERT_EQ(quorvane_archive_entry_count(c.handle, &count), QUORVANE_OK);
  // ASSERT, because the loop below uses count to index the C++ entries and must not run past them.
  ASSERT_EQ(count, cpp.entries().size());
  for (size_t i = 0; i < count; ++i) {
    const Entry& expected = cpp.entries()[i];
    quorvane_entry entry;
    ASSERT_EQ(quorvane_archive_entry(c.handle, i, &entry), QUORVANE_OK);
    EXPECT_EQ(entry.index, i);
    EXPECT_EQ(NameBytes(entry), expected.name_bytes);
    EXPECT_EQ(std::string(entry.name, entry.name_length), expected.name);
    // The name is given with a length and also ends in a NUL, so a C caller may use it as an
    // ordinary string.
    EXPECT_EQ(entry.name[entry.name_length], '\0');
    EXPECT_EQ(entry.size, expected.size);
    EXPECT_EQ(entry.packed_size, expected.packed_size);
    EXPECT_EQ(entry.is_folder != 0, expected.is_folder);
    // Starts at count, an index that no entry has, so an answer that wasn't written can't pass for
    // a right one.
    size_t found = count;
    ASSERT_EQ(quorvane_archive_find(c.handle, entry.name_bytes, entry.name_bytes_length, &found),
              QUORVANE_OK);
    // Compared with what the C++ Find returns and not with i: if a name stood in the directory
    // twice, a search would give one index for both, and the two APIs must agree on which.
    EXPECT_EQ(found, cpp.Find(expected.name_bytes)->index);
  }
  size_t found = 0;
  EXPECT_EQ(quorvane_archive_find(c.handle, "scripts/intro.lua", QUORVANE_NUL_TERMINATED, &found),
            QUORVANE_OK);
  EXPECT_EQ(cpp.entries()[found].name_bytes, "scripts/intro.lua");
  // The length counts, not a NUL: "readme.txtX" cut to its first 10 bytes.
  EXPECT_EQ(quorvane_archive_find(c.handle, "readme.txtX", 10, &found), QUORVANE_OK);
  // Not finding a name has its own status, and the message repeats the name that was asked for.
  EXPECT_EQ(quorvane_archive_find(c.handle, "nothing.txt", QUORVANE_NUL_TERMINATED, &found),
            QUORVANE_ENTRY_NOT_FOUND);
  EXPECT_STREQ(quorvane_last_message(), "no entry named nothing.txt");
}

// An index past the last entry is no entry, for every call that takes one.
TEST(CApiTest, AnIndexOutOfRangeIsNoEntry) {
  OpenArchive c(kSample);
  size_t count = 0;
  ASSERT_EQ(quorvane_archive_entry_count(c.handle, &count), QUORVANE_OK);
  quorvane_entry entry;
  uint8_t* data = nullptr;
  size_t size = 0;
  uint8_t buffer[16];
  quorvane_stream* stream = nullptr;
  // The indexes are the first one past the end, the one after it, and the largest a size_t can
  // hold, which would get through a bounds check that adds to the index and wraps around.
  const struct {
    size_t index;
    std::function<quorvane_status(size_t)> call;
  } cases[] = {
      {count, [&](size_t i) { return quorvane_archive_entry(c.handle, i, &entry); }},
      {count, [&](size_t i) { return quorvane_archive_read(c.handle, i, &data, &size); }},
      {count + 1,
       [&](size_t i) {
         return quorvane_archive_read_into(c.handle, i, buffer, sizeof buffer, &size);
       }},
      {SIZE_MAX, [&](size_t i) { return quorvane_stream_open(c.handle, i, &stream); }},
  };
  for (const auto& one : cases) {
    EXPECT_EQ(one.call(one.index), QUORVANE_ENTRY_NOT_FOUND);
    // The number after "of" is the sample's entry count. With six entries the first case reads "no
    // entry at index 6 of 6".
    EXPECT_EQ(quorvane_last_message(), "no entry at index " + std::to_string(one.index) + " of 6");
  }
  // Failed calls leave nothing to release: no memory from the read and no stream.
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(stream, nullptr);
}

// Holds the status and the bytes side by side, because a damaged entry gives both: an error and
// what could be recovered.
struct CRead {
  quorvane_status status;
  Bytes bytes;
};

CRead ReadWhole(const quorvane_archive* archive, size_t index) {
  uint8_t* data = nullptr;
  size_t size = 0;
  // The call runs while the struct is being filled and sets data and size as it goes, so both are
  // ready on the next line.
  CRead read{quorvane_archive_read(archive, index, &data, &size), {}};
  // Looks at the pointer and not at the status, so the recovered bytes of a damaged entry are kept
  // too.
  if (data != nullptr) read.bytes.assign(data, data + size);
  // The memory came from the library and goes back through its own free function, which also takes
  // NULL.
  quorvane_free(data);
  return read;
}

CRead ReadInto(const quorvane_archive* archive, size_t index) {
  quorvane_entry entry;
  EXPECT_EQ(quorvane_archive_entry(archive, index, &entry), QUORVANE_OK);
  // Exactly the size the directory tells, the smallest buffer the call has to accept.
  Bytes buffer(static_cast<size_t>(entry.size));
  size_t written = 1;
  CRead read{quorvane_archive_read_into(archive, index, buffer.data(), buffer.size(), &written),
             {}};
  // Takes only as many bytes as were reported written. For cut.bin the buffer has room for 4000,
  // and what lies behind the recovered part must not be compared.
  read.bytes.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(written));
  // An empty entry is left out because its buffer size minus 1 would wrap round to the largest
  // size_t. For cut.bin the second try offers 3999 bytes and must be told that the buffer is too
  // small, not that the entry is damaged.
  if (entry.size > 0) {
    written = 1;
    EXPECT_EQ(
        quorvane_archive_read_into(archive, index, buffer.data(), buffer.size() - 1, &written),
        QUORVANE_BUFFER_TOO_SMALL);
    // written was set to 1 again before the call, so the 0 must come from the call itself.
    EXPECT_EQ(written, 0u);
  }
  return read;
}

CRead ReadStreamed(const quorvane_archive* archive, size_t index, size_t piece) {
  quorvane_stream* stream = nullptr;
  CRead read{quorvane_stream_open(archive, index, &stream), {}};
  // Returns without closing, as a failed open gives no stream to close.
  if (read.status != QUORVANE_OK) return read;
  Bytes buffer(piece);
  size_t got = 0;
  // The status is stored inside the condition. OK with no bytes is the end of the entry, and any
  // other status stops the loop and is the one returned. Bytes that came with a failing call
  // aren't added, so recovered data has to arrive with OK before the call that says DAMAGED_ENTRY.
  while ((read.status = quorvane_stream_read(stream, buffer.data(), piece, &got)) == QUORVANE_OK &&
         got > 0) {
    read.bytes.insert(read.bytes.end(), buffer.begin(),
                      buffer.begin() + static_cast<std::ptrdiff_t>(got));
  }
  uint64_t position = 0;
  EXPECT_EQ(quorvane_stream_position(stream, &position), QUORVANE_OK);
  // The position counts the bytes handed out, and it can still be asked for after the stream has
  // met damage.
  EXPECT_EQ(position, read.bytes.size());
  quorvane_stream_close(&stream);
  return read;
}

// Whole, into the caller's memory and streamed: the C++ API's bytes, and
// for damaged data what it recovers, with DAMAGED_ENTRY.
TEST(CApiTest, ReadingGivesTheCppApisBytes) {
  TempDir dir;
  WriteBytes(dir / "damaged.pak", ArchiveWithDamage());
  for (const std::string& path :
       {kSample, std::string(QUORVANE_SAMPLES_DIR) + "/sample-store.pak", dir / "damaged.pak"}) {
    const Archive cpp = Archive::Open(path);
    OpenArchive c(path);
    for (const Entry& entry : cpp.entries()) {
      SCOPED_TRACE(path + ": " + entry.name);
      Bytes expected;
      quorvane_status status = QUORVANE_OK;
      try {
        expected = cpp.Read(entry);
      } catch (const DamagedEntry& damaged) {
        // For a damaged entry the exception itself carries the recovered bytes. All three ways of
        // reading in C must give these same bytes and DAMAGED_ENTRY, not just an error.
        expected = damaged.recovered();
        status = QUORVANE_DAMAGED_ENTRY;
      }
      // Pieces of 7 bytes make the streamed read cross many calls: an entry of 22 bytes takes
      // three full pieces, one of a single byte, and a last call that gives none.
      for (const CRead& read : {ReadWhole(c.handle, entry.index), ReadInto(c.handle, entry.index),
                                ReadStreamed(c.handle, entry.index, 7)}) {
        EXPECT_EQ(read.status, status);
        EXPECT_EQ(read.bytes, expected);
      }
    }
  }
}

// An archive the caller reads: the same entries and bytes; a callback that
// fails gives what the library makes of bytes that are not there.
TEST(CApiTest, TheCallersSourceIsReadThroughItsCallback) {
  struct Memory {
    Bytes bytes;
    uint64_t fail_from = UINT64_MAX;  // reads from here on fail
  };
  const auto read_at = [](void* user, uint64_t position, void* out, size_t count) -> size_t {
    const Memory& memory = *static_cast<const Memory*>(user);
    // Has to come before the subtraction below, which would wrap round for a position past the
    // end. Returning 0 stands for both the end of the data and a failed read.
    if (position >= memory.fail_from || position >= memory.bytes.size()) return 0;
    // Cuts the request to what is left: with 100 bytes in memory, a request for 16 at position 90
    // gives 10.
    count = std::min<size_t>(count, static_cast<size_t>(memory.bytes.size() - position));
    std::memcpy(out, memory.bytes.data() + position, count);
    return count;
  };
  Memory memory{ReadBytes(kSample)};
  quorvane_archive* archive = nullptr;
  // The library is given the address of memory, not a copy, so the object must outlive the
  // archive. That also lets the test change fail_from while the archive is open.
  ASSERT_EQ(quorvane_archive_open_source(memory.bytes.size(), read_at, &memory, QUORVANE_NAMES_UTF8,
                                         &archive),
            QUORVANE_OK);
  size_t index = 0;
  ASSERT_EQ(quorvane_archive_find(archive, "readme.txt", QUORVANE_NUL_TERMINATED, &index),
            QUORVANE_OK);
  EXPECT_EQ(ReadWhole(archive, index).bytes,
            Archive::Open(kSample).Read(*Archive::Open(kSample).Find("readme.txt")));
  // The directory was read at opening: now the data cannot be.
  memory.fail_from = 0;
  // The archive is still open and its entries are known, so the failure shows as a damaged entry
  // and not as a file that is no archive.
  EXPECT_EQ(ReadWhole(archive, index).status, QUORVANE_DAMAGED_ENTRY);
  quorvane_archive_close(&archive);

  // With the same fail_from of 0 the directory can't be read either, so this time the opening
  // itself fails.
  EXPECT_EQ(quorvane_archive_open_source(memory.bytes.size(), read_at, &memory, QUORVANE_NAMES_UTF8,
                                         &archive),
            QUORVANE_NOT_AN_ARCHIVE);
  EXPECT_EQ(archive, nullptr);
}

// Collects what the callbacks are told. HearEntry adds one element to each of names, outcomes,
// texts and backups per record, so one index stands for the same entry in all four.
struct Heard {
  std::vector<std::string> names;
  std::vector<quorvane_outcome> outcomes;
  std::vector<std::string> texts;
  std::vector<std::string> backups;
  std::vector<std::string> unmatched;
  std::string stop_after;  // "" for never
};

int HearEntry(void* user, const quorvane_entry_record* record) {
  Heard& heard = *static_cast<Heard*>(user);
  // Makes a copy, as do the lines below, so nothing here points into the record once the callback
  // has returned.
  const std::string name(record->name_bytes, record->name_bytes_length);
  heard.names.push_back(name);
  heard.outcomes.push_back(record->outcome);
  heard.texts.push_back(record->text);
  heard.backups.push_back(record->backup_name);
  // The return value is the callback's say over the run: 1 stops it after this entry, 0 lets it go
  // on. The entry that stops the run has already been noted.
  return name == heard.stop_after ? 1 : 0;
}

// Gets only the pattern and returns nothing, so it has no way of stopping a run.
void HearPattern(void* user, const char* pattern) {
  static_cast<Heard*>(user)->unmatched.push_back(pattern);
}

// Extracting and testing with options: the C++ API's report, record by
// record, and its tree on disk.
TEST(CApiTest, ExtractGivesTheCppApisRecords) {
  TempDir dir;
  WriteBytes(dir / "damaged.pak", ArchiveWithDamage());
  // In the second case *.txt takes first.txt and last.txt, last* takes last.txt out again, and
  // nothing* matches no name, so there is a pattern to report as unmatched.
  const struct {
    const char* name;
    std::vector<std::string> include, exclude;
  } cases[] = {
      {"every entry", {}, {}},
      {"patterns", {"*.txt", "nothing*"}, {"last*"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir out;
    ExtractOptions options;
    options.include = c.include;
    options.exclude = c.exclude;
    // The C++ run writes below out/cpp and the C run below out/c, so neither finds files of the
    // other and the two trees can be compared at the end.
    const ExtractReport expected = Archive::Open(dir / "damaged.pak").Extract(out / "cpp", options);

    quorvane_extract_options* c_options = nullptr;
    ASSERT_EQ(quorvane_extract_options_new(&c_options), QUORVANE_OK);
    for (const std::string& pattern : c.include) {
      ASSERT_EQ(quorvane_extract_options_include(c_options, pattern.c_str()), QUORVANE_OK);
    }
    for (const std::string& pattern : c.exclude) {
      ASSERT_EQ(quorvane_extract_options_exclude(c_options, pattern.c_str()), QUORVANE_OK);
    }
    // Set only for the C run; the C++ options keep their default. Records and files must come out
    // the same, and in the same order, whatever the number of threads.
    ASSERT_EQ(quorvane_extract_options_threads(c_options, 2), QUORVANE_OK);
    Heard heard;
    ASSERT_EQ(quorvane_extract_options_on_unmatched(c_options, HearPattern, &heard), QUORVANE_OK);
    OpenArchive c_archive(dir / "damaged.pak");
    quorvane_extract_summary summary;
    ASSERT_EQ(quorvane_archive_extract(c_archive.handle, (out / "c").c_str(), c_options, HearEntry,
                                       &heard, &summary),
              QUORVANE_OK);
    // ASSERT, since the loop below uses one index for both lists.
    ASSERT_EQ(heard.names.size(), expected.entries.size());
    size_t incomplete = 0;
    for (size_t i = 0; i < heard.names.size(); ++i) {
      EXPECT_EQ(heard.names[i], expected.entries[i].name_bytes);
      // Compared as numbers, which ties the two enums together: their enumerators must keep the
      // same values, and a new one has to go in at the same place in both.
      EXPECT_EQ(static_cast<int>(heard.outcomes[i]), static_cast<int>(expected.entries[i].outcome));
      EXPECT_EQ(heard.texts[i], expected.entries[i].text);
      // Damaged entries are what makes an extraction incomplete in this archive, so counting them
      // gives the summary's number.
      if (expected.entries[i].outcome == EntryOutcome::kDamaged) ++incomplete;
    }
    EXPECT_EQ(heard.unmatched, expected.unmatched_patterns);
    EXPECT_EQ(summary.entries, expected.entries.size());
    EXPECT_EQ(summary.incomplete, incomplete);
    EXPECT_EQ(summary.unmatched_patterns, expected.unmatched_patterns.size());
    for (const EntryReport& entry : expected.entries) {
      // Covers cut.bin as well: the part that was recovered is written to disk, and both APIs must
      // write the same part.
      EXPECT_EQ(ReadBytes(out / ("c/" + entry.name_bytes)),
                ReadBytes(out / ("cpp/" + entry.name_bytes)));
    }

    const ExtractReport tested = Archive::Open(dir / "damaged.pak").Test(options);
    // A second collector keeps these records apart from the extraction's. The options still name
    // heard as the target for unmatched patterns, so heard has to stay alive for this run too.
    Heard heard_testing;
    ASSERT_EQ(
        quorvane_archive_test(c_archive.handle, c_options, HearEntry, &heard_testing, &summary),
        QUORVANE_OK);
    ASSERT_EQ(heard_testing.texts.size(), tested.entries.size());
    for (size_t i = 0; i < tested.entries.size(); ++i) {
      EXPECT_EQ(heard_testing.texts[i], tested.entries[i].text);
    }
    quorvane_extract_options_free(&c_options);
  }
}

// keep, backup and the names' code page reach the run.
TEST(CApiTest, ExtractOptionsReachTheRun) {
  TempDir dir;
  tools::ArchiveBuilder builder(pak::kMethodStore);
  // The byte E9 is e with an acute accent in code page 1252, but not valid UTF-8 in this place.
  // The name therefore comes out right only if the archive is opened with the matching rule.
  builder.AddFile("caf\xE9.txt", Text("a name in code page 1252"));
  builder.AddFile("old.txt", Text("the new file"));
  WriteBytes(dir / "a.pak", builder.Finish());
  OpenArchive archive(dir / "a.pak", QUORVANE_NAMES_CP1252);
  quorvane_entry entry;
  ASSERT_EQ(quorvane_archive_entry(archive.handle, 0, &entry), QUORVANE_OK);
  // The same letter in UTF-8 takes two bytes, C3 A9. The raw bytes checked next stay as they are
  // in the archive.
  EXPECT_EQ(std::string(entry.name, entry.name_length), "caf\xC3\xA9.txt");
  EXPECT_EQ(NameBytes(entry), "caf\xE9.txt");

  std::filesystem::create_directories(dir / "out");
  WriteBytes(dir / "out/old.txt", Text("the old file"));
  quorvane_extract_options* options = nullptr;
  ASSERT_EQ(quorvane_extract_options_new(&options), QUORVANE_OK);
  // Limits both runs to one entry, so each of them gives exactly one record.
  ASSERT_EQ(quorvane_extract_options_include(options, "old.txt"), QUORVANE_OK);
  ASSERT_EQ(quorvane_extract_options_keep(options, 1), QUORVANE_OK);
  Heard kept;
  ASSERT_EQ(quorvane_archive_extract(archive.handle, (dir / "out").c_str(), options, HearEntry,
                                     &kept, nullptr),
            QUORVANE_OK);
  ASSERT_EQ(kept.outcomes.size(), 1u);
  // The file on disk stays and the entry is reported as existing. That is an outcome of the entry
  // and no failure, so the call as a whole still returned OK.
  EXPECT_EQ(kept.outcomes[0], QUORVANE_OUTCOME_EXISTS);
  EXPECT_EQ(ReadBytes(dir / "out/old.txt"), Text("the old file"));

  // The same options are used again. Keep must be switched off first, or the old file would simply
  // be left in place and no backup made.
  ASSERT_EQ(quorvane_extract_options_keep(options, 0), QUORVANE_OK);
  ASSERT_EQ(quorvane_extract_options_backup(options, 1), QUORVANE_OK);
  Heard backed_up;
  ASSERT_EQ(quorvane_archive_extract(archive.handle, (dir / "out").c_str(), options, HearEntry,
                                     &backed_up, nullptr),
            QUORVANE_OK);
  ASSERT_EQ(backed_up.backups.size(), 1u);
  EXPECT_EQ(backed_up.outcomes[0], QUORVANE_OUTCOME_DONE);
  EXPECT_EQ(ReadBytes(dir / "out/old.txt"), Text("the new file"));
  // The backup's name is told relative to the output folder, so it is joined to that folder before
  // reading.
  EXPECT_EQ(ReadBytes(dir / ("out/" + backed_up.backups[0])), Text("the old file"));
  quorvane_extract_options_free(&options);
}

// A callback that says stop ends the run after its entry: STOPPED, what
// came before whole, nothing after made.
TEST(CApiTest, TheCallbackStopsTheRun) {
  TempDir dir;
  tools::ArchiveBuilder builder(pak::kMethodZlib);
  builder.AddFile("one.txt", Text("the first"));
  builder.AddFile("two.txt", Text("the second"));
  builder.AddFile("three.txt", Text("the third"));
  WriteBytes(dir / "a.pak", builder.Finish());
  OpenArchive archive(dir / "a.pak");
  Heard heard;
  heard.stop_after = "two.txt";
  quorvane_extract_summary summary;
  // NULL options mean an ordinary run over all entries. The callback still hears each record and
  // can stop it.
  EXPECT_EQ(quorvane_archive_extract(archive.handle, (dir / "out").c_str(), nullptr, HearEntry,
                                     &heard, &summary),
            QUORVANE_STOPPED);
  EXPECT_STREQ(quorvane_last_message(), "stopped by the caller");
  EXPECT_EQ(heard.names, (std::vector<std::string>{"one.txt", "two.txt"}));
  // Unlike quorvane_pack, which leaves zeros after a stop, extraction fills its summary with what
  // was done so far: one.txt and two.txt.
  EXPECT_EQ(summary.entries, 2u);
  EXPECT_EQ(ReadBytes(dir / "out/one.txt"), Text("the first"));
  // The entry that stopped the run is whole on disk, as the callback hears of an entry only when
  // it is finished.
  EXPECT_EQ(ReadBytes(dir / "out/two.txt"), Text("the second"));
  EXPECT_FALSE(std::filesystem::exists(dir / "out/three.txt"));

  Heard tested;
  tested.stop_after = "one.txt";
  EXPECT_EQ(quorvane_archive_test(archive.handle, nullptr, HearEntry, &tested, nullptr),
            QUORVANE_STOPPED);
  EXPECT_EQ(tested.names, (std::vector<std::string>{"one.txt"}));
}

// Entries chosen by index are extracted whatever their names, in
// directory order, each to the path the archive says.
TEST(CApiTest, EntriesChosenByIndexAreExtractedWhereTheirPathSays) {
  if (testing_support::RunningOnWindows())
    GTEST_SKIP() << "a name with '*' cannot be a Windows file";
  TempDir dir;
  tools::ArchiveBuilder builder(pak::kMethodZlib);
  // The name is full of pattern characters, so choosing it by index shows that the index isn't
  // turned into a pattern on the way.
  builder.AddFile("a*[b].txt", Text("a name like a pattern"));
  builder.AddFile("x/y.txt", Text("below a folder"));
  builder.AddFile("caf\xE9.txt", Text("code page 1252"));
  builder.AddFile("last.txt", Text("not chosen"));
  WriteBytes(dir / "a.pak", builder.Finish());
  OpenArchive archive(dir / "a.pak", QUORVANE_NAMES_CP1252);
  quorvane_extract_options* options = nullptr;
  ASSERT_EQ(quorvane_extract_options_new(&options), QUORVANE_OK);
  // Out of order and with 2 named twice. The expected names further down are entries 0, 1 and 2,
  // once each, so neither the order nor the repetition counts.
  for (const size_t index : {2u, 0u, 1u, 2u}) {
    ASSERT_EQ(quorvane_extract_options_entry(options, index), QUORVANE_OK);
  }
  Heard heard;
  const std::string out = dir / "out";
  // With the slash at its end the folder must give the same path as without, and no double slash.
  const std::string out_slash = out + "/";
  ASSERT_EQ(
      quorvane_archive_extract(archive.handle, out.c_str(), options, HearEntry, &heard, nullptr),
      QUORVANE_OK)
      << quorvane_last_message();
  EXPECT_EQ(heard.names, (std::vector<std::string>{"a*[b].txt", "x/y.txt", "caf\xE9.txt"}));
  // NULL and an empty folder both mean the current one, giving "./last.txt". Those rows have no
  // content because entry 3 wasn't chosen: the path is worked out from the archive and needs no
  // file on disk.
  const struct {
    size_t index;
    const char* folder;
    std::string path;
    std::string content;
  } cases[] = {
      {0, out.c_str(), out + "/a*[b].txt", "a name like a pattern"},
      {1, out_slash.c_str(), out + "/x/y.txt", "below a folder"},
      {2, out.c_str(), out + "/caf\xC3\xA9.txt", "code page 1252"},
      {3, nullptr, "./last.txt", ""},
      {3, "", "./last.txt", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    char* path = nullptr;
    ASSERT_EQ(quorvane_archive_extracted_path(archive.handle, c.index, c.folder, &path),
              QUORVANE_OK);
    EXPECT_EQ(std::string(path), c.path);
    if (!c.content.empty()) {
      EXPECT_EQ(ReadBytes(path), Text(c.content));
    }
    // The path is allocated for the caller on each call, so each one has to be freed.
    quorvane_free(path);
  }
  EXPECT_FALSE(std::filesystem::exists(out + "/last.txt"));

  char* path = nullptr;
  // The archive has four entries, 0 to 3, so 4 is the first index that names none.
  EXPECT_EQ(quorvane_archive_extracted_path(archive.handle, 4, "out", &path),
            QUORVANE_ENTRY_NOT_FOUND);
  EXPECT_EQ(path, nullptr);
  // Setting the index succeeds because the options know no archive. Only the run, which has one,
  // can see that entry 4 doesn't exist.
  ASSERT_EQ(quorvane_extract_options_entry(options, 4), QUORVANE_OK);
  EXPECT_EQ(quorvane_archive_test(archive.handle, options, nullptr, nullptr, nullptr),
            QUORVANE_ENTRY_NOT_FOUND);
  quorvane_extract_options_free(&options);
}

// A folder of files to pack, with one the packer leaves out (empty).
void MakeTree(const std::string& folder) {
  // maps/empty holds no file, so the folder itself has to be packed if it is to survive.
  std::filesystem::create_directories(folder + "/maps/empty");
  WriteBytes(folder + "/readme.txt", Text("read me"));
  WriteBytes(folder + "/maps/one.map", Bytes(5000, 'm'));
  // A file of no bytes is the one the packer leaves out, and the tests count on exactly one such
  // record.
  WriteBytes(folder + "/nothing.bin", {});
}

void HearPacked(void* user, const quorvane_pack_record* record) {
  // Joins name, outcome number and text with spaces, so a test can compare a whole record as one
  // string.
  static_cast<std::vector<std::string>*>(user)->push_back(
      std::string(record->name, record->name_length) + " " +
      std::to_string(static_cast<int>(record->outcome)) + " " + record->text);
}

TEST(CApiTest, PackMakesTheCppApisArchive) {
  TempDir dir;
  MakeTree(dir / "tree");
  // The sample serves as an older archive to build on; its entries don't have to come from the
  // tree.
  WriteBytes(dir / "old.pak", ReadBytes(kSample));
  const struct {
    const char* name;
    quorvane_method method;
    int level;
    bool base;
  } cases[] = {
      {"the defaults", QUORVANE_METHOD_ZLIB, 6, false},
      {"stored", QUORVANE_METHOD_STORE, 6, false},
      {"level 1 over a base", QUORVANE_METHOD_ZLIB, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PackOptions options;
    options.method = c.method == QUORVANE_METHOD_ZLIB ? Method::kZlib : Method::kStore;
    options.level = c.level;
    if (c.base) options.base = dir / "old.pak";
    options.threads = 2;
    const PackReport expected = Pack(dir / "cpp.pak", dir / "tree", options);

    quorvane_pack_options* c_options = nullptr;
    ASSERT_EQ(quorvane_pack_options_new(&c_options), QUORVANE_OK);
    ASSERT_EQ(quorvane_pack_options_method(c_options, c.method), QUORVANE_OK);
    ASSERT_EQ(quorvane_pack_options_level(c_options, c.level), QUORVANE_OK);
    // NULL stands for no base, and the result must equal a C++ run whose base was not set. The
    // temporary path string lives until the end of this statement, long enough for the call.
    ASSERT_EQ(quorvane_pack_options_base(c_options, c.base ? (dir / "old.pak").c_str() : nullptr),
              QUORVANE_OK);
    ASSERT_EQ(quorvane_pack_options_names(c_options, QUORVANE_NAMES_UTF8), QUORVANE_OK);
    ASSERT_EQ(quorvane_pack_options_threads(c_options, 2), QUORVANE_OK);
    std::vector<std::string> heard;
    quorvane_pack_summary summary;
    ASSERT_EQ(quorvane_pack((dir / "c.pak").c_str(), (dir / "tree").c_str(), c_options, HearPacked,
                            &heard, &summary),
              QUORVANE_OK)
        << quorvane_last_message();
    // Byte for byte, so order, compression and directory must agree and not just the files inside.
    // Both archives lie beside the tree and not in it, so they don't get packed themselves.
    EXPECT_EQ(ReadBytes(dir / "c.pak"), ReadBytes(dir / "cpp.pak"));
    ASSERT_EQ(heard.size(), expected.entries.size());
    size_t left_out = 0;
    for (size_t i = 0; i < heard.size(); ++i) {
      const PackEntryReport& entry = expected.entries[i];
      // The C++ entry is put in the form HearPacked writes. The outcome's number is part of it, so
      // the two enums must have the same values.
      EXPECT_EQ(heard[i], entry.name + " " + std::to_string(static_cast<int>(entry.outcome)) + " " +
                              entry.text);
      if (entry.outcome == PackOutcome::kLeftOut) ++left_out;
    }
    EXPECT_EQ(summary.entries, expected.entries.size());
    EXPECT_EQ(summary.left_out, left_out);
    // Makes sure the tree really has a file that is left out; otherwise the comparison above would
    // also pass with 0 on both sides.
    EXPECT_EQ(left_out, 1u);
    quorvane_pack_options_free(&c_options);
  }
  // Filled with 9 so that the zero checked below must have been written by the failing call.
  quorvane_pack_summary summary{9, 9};
  EXPECT_EQ(quorvane_pack((dir / "none.pak").c_str(), (dir / "missing").c_str(), nullptr, nullptr,
                          nullptr, &summary),
            QUORVANE_FILE_ERROR);
  EXPECT_EQ(summary.entries, 0u);
  EXPECT_FALSE(std::filesystem::exists(dir / "none.pak"));
}

// Returns a value other than 0, which ends the packing. It notes the name first, so the entry that
// stopped the run is in the list.
int StopAfterOne(void* user, const quorvane_pack_record* record) {
  static_cast<std::vector<std::string>*>(user)->emplace_back(record->name, record->name_length);
  return 1;
}

// Notes the name as StopAfterOne does, but returns 0, so the run goes on to the end.
int GoOn(void* user, const quorvane_pack_record* record) {
  static_cast<std::vector<std::string>*>(user)->emplace_back(record->name, record->name_length);
  return 0;
}

// The entry callback hears each record as the run goes, and may stop it:
// then nothing is written, no temporary file stays, and an old archive
// stays as it was.
TEST(CApiTest, TheEntryCallbackStopsPacking) {
  TempDir dir;
  MakeTree(dir / "tree");
  // Plain text is enough here, as the file is not read as an archive; the test only checks that it
  // is still there unchanged.
  WriteBytes(dir / "p.pak", Text("the old archive"));
  quorvane_pack_options* options = nullptr;
  ASSERT_EQ(quorvane_pack_options_new(&options), QUORVANE_OK);
  std::vector<std::string> heard_going, heard_after;
  ASSERT_EQ(quorvane_pack_options_on_entry(options, GoOn, &heard_going), QUORVANE_OK);
  ASSERT_EQ(quorvane_pack((dir / "all.pak").c_str(), (dir / "tree").c_str(), options, HearPacked,
                          &heard_after, nullptr),
            QUORVANE_OK);
  // The two callbacks hear the same entries at different times: GoOn while the packer works,
  // HearPacked when Pack has returned.
  EXPECT_EQ(heard_going.size(), heard_after.size());
  EXPECT_EQ(heard_going.size(), 5u);

  std::vector<std::string> heard;
  // Replaces the callback and its target together in the same options, so heard_going gets no more
  // names.
  ASSERT_EQ(quorvane_pack_options_on_entry(options, StopAfterOne, &heard), QUORVANE_OK);
  quorvane_pack_summary summary{9, 9};
  EXPECT_EQ(quorvane_pack((dir / "p.pak").c_str(), (dir / "tree").c_str(), options, HearPacked,
                          &heard_after, &summary),
            QUORVANE_STOPPED);
  EXPECT_STREQ(quorvane_last_message(), "stopped by the caller");
  EXPECT_EQ(heard.size(), 1u);
  // A stopped run leaves the summary at zero although one entry was heard, so the 9s must be gone.
  EXPECT_EQ(summary.entries, 0u);
  EXPECT_EQ(ReadBytes(dir / "p.pak"), Text("the old archive"));
  // Counts what lies directly in the folder. A temporary file left behind by the stopped run would
  // make it four.
  size_t files = 0;
  for ([[maybe_unused]] const auto& file : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 3u);  // tree, all.pak, p.pak
  quorvane_pack_options_free(&options);
}

struct Pieces {
  Bytes bytes;
  size_t position = 0;
  size_t fail_at = SIZE_MAX;  // fails once this many bytes were given
};

// Gives at most 1000 bytes a call and returns 0, also at the end, where the remaining size and so
// the count are 0. With room enough, 30000 bytes take 30 calls and one more that gives none.
int ReadPieces(void* user, void* out, size_t capacity, size_t* got) {
  Pieces& pieces = *static_cast<Pieces*>(user);
  // Looked at before a piece is handed out, so the failure comes on the first call that finds
  // position at or past fail_at. With fail_at 0 that is the very first call.
  if (pieces.position >= pieces.fail_at) return -1;
  *got = std::min({capacity, pieces.bytes.size() - pieces.position, size_t{1000}});
  std::memcpy(out, pieces.bytes.data() + pieces.position, *got);
  pieces.position += *got;
  return 0;
}

TEST(CApiTest, TheWriterMakesTheCppWritersArchive) {
  TempDir dir;
  const Bytes streamed(30000, 's');
  {
    // The block destroys the C++ writer before the C one starts, so its file is complete and
    // closed when the two are compared.
    ArchiveWriter writer(dir / "cpp.pak");
    writer.Add("readme.txt", Text("read me"));
    size_t position = 0;
    writer.AddStream("data/streamed.bin", [&](void* out, size_t capacity) {
      // Hands out pieces of the same size as ReadPieces, so both writers are fed alike.
      const size_t count = std::min({capacity, streamed.size() - position, size_t{1000}});
      std::memcpy(out, streamed.data() + position, count);
      position += count;
      return count;
    });
    writer.AddFolder("empty");
    writer.Finish();
  }
  quorvane_writer* writer = nullptr;
  ASSERT_EQ(quorvane_writer_open((dir / "c.pak").c_str(), nullptr, &writer), QUORVANE_OK);
  EXPECT_EQ(quorvane_writer_add(writer, "readme.txt", QUORVANE_NUL_TERMINATED, "read me", 7),
            QUORVANE_OK);
  Pieces pieces{streamed};
  // The length counts, not the NUL: the first 17 bytes are data/streamed.bin, and the X behind
  // them must not get into the name.
  EXPECT_EQ(quorvane_writer_add_from(writer, "data/streamed.binX", 17, ReadPieces, &pieces),
            QUORVANE_OK);
  EXPECT_EQ(quorvane_writer_add_folder(writer, "empty", QUORVANE_NUL_TERMINATED), QUORVANE_OK);
  // What the format refuses leaves the writer as it was.
  EXPECT_EQ(quorvane_writer_add(writer, "../up.txt", QUORVANE_NUL_TERMINATED, "x", 1),
            QUORVANE_WRITE_REFUSED);
  // NULL with size 0 is a permitted argument, so the refusal comes from the writer, with
  // WRITE_REFUSED and not BAD_ARGUMENT.
  EXPECT_EQ(quorvane_writer_add(writer, "empty.txt", QUORVANE_NUL_TERMINATED, nullptr, 0),
            QUORVANE_WRITE_REFUSED);
  // Nothing stands at the path until the writer is finished, so a reader can't meet a half-written
  // archive there.
  EXPECT_FALSE(std::filesystem::exists(dir / "c.pak"));
  ASSERT_EQ(quorvane_writer_finish(writer), QUORVANE_OK) << quorvane_last_message();
  // Also shows that the two refused entries left no trace, since the C++ writer was not given
  // them.
  EXPECT_EQ(ReadBytes(dir / "c.pak"), ReadBytes(dir / "cpp.pak"));
  // A finished writer refuses to be finished again, and the file written before is not harmed.
  EXPECT_EQ(quorvane_writer_finish(writer), QUORVANE_WRITE_REFUSED);
  quorvane_writer_free(&writer);
  // Freeing an unfinished writer leaves no file, so it matters that freeing a finished one doesn't
  // remove the archive.
  EXPECT_EQ(ReadBytes(dir / "c.pak"), ReadBytes(dir / "cpp.pak"));

  // The writer's options reach it: stored, the bytes as they are.
  quorvane_pack_options* options = nullptr;
  ASSERT_EQ(quorvane_pack_options_new(&options), QUORVANE_OK);
  ASSERT_EQ(quorvane_pack_options_method(options, QUORVANE_METHOD_STORE), QUORVANE_OK);
  // writer can be used again because the free above set it to NULL.
  ASSERT_EQ(quorvane_writer_open((dir / "stored.pak").c_str(), options, &writer), QUORVANE_OK);
  EXPECT_EQ(quorvane_writer_add(writer, "readme.txt", 10, "read me", 7), QUORVANE_OK);
  EXPECT_EQ(quorvane_writer_finish(writer), QUORVANE_OK);
  quorvane_writer_free(&writer);
  quorvane_pack_options_free(&options);
  OpenArchive stored(dir / "stored.pak");
  // Starts as the other method, so STORE must come from the archive.
  quorvane_method method = QUORVANE_METHOD_ZLIB;
  ASSERT_EQ(quorvane_archive_method(stored.handle, &method), QUORVANE_OK);
  EXPECT_EQ(method, QUORVANE_METHOD_STORE);
}

// A writer not finished, given up or freed, leaves nothing at its path; a
// read callback that fails gives the archive up, short or long.
TEST(CApiTest, AWriterNotFinishedLeavesNothing) {
  // Each case gets a writer that already holds one entry and ends it in its own way. The freed
  // case does nothing, leaving the end to the quorvane_writer_free that follows all of them.
  const struct {
    const char* name;
    std::function<void(quorvane_writer*)> end;
  } cases[] = {
      {"freed", [](quorvane_writer*) {}},
      {"abandoned",
       [](quorvane_writer* writer) {
         EXPECT_EQ(quorvane_writer_abandon(writer), QUORVANE_OK);
         // The handle is still there after abandoning, so this is a refused write and not a bad
         // argument.
         EXPECT_EQ(quorvane_writer_add(writer, "b", 1, "x", 1), QUORVANE_WRITE_REFUSED);
         EXPECT_EQ(quorvane_writer_finish(writer), QUORVANE_WRITE_REFUSED);
       }},
      {"a callback failing at once",
       [](quorvane_writer* writer) {
         // The last 0 is fail_at, so the callback fails before it has given a byte. Even then the
         // writer is given up, as the finish below shows.
         Pieces pieces{Bytes(100, 'p'), 0, 0};
         EXPECT_EQ(quorvane_writer_add_from(writer, "c", 1, ReadPieces, &pieces),
                   QUORVANE_CALLBACK_FAILED);
         EXPECT_STREQ(quorvane_last_message(), "the caller's read callback failed");
         EXPECT_EQ(quorvane_writer_finish(writer), QUORVANE_WRITE_REFUSED);
       }},
      {"a callback failing past the most held whole",
       [](quorvane_writer* writer) {
         // 20 MiB of data with a failure at 12 MiB, that is 12,582,912 bytes. By then much of the
         // entry has been taken in, so this reaches the case where part of it may already be
         // written out.
         Pieces pieces{Bytes(20 << 20, 'p'), 0, 12 << 20};
         EXPECT_EQ(quorvane_writer_add_from(writer, "c", 1, ReadPieces, &pieces),
                   QUORVANE_CALLBACK_FAILED);
         // Giving up holds for other kinds of entries too, not only for another stream.
         EXPECT_EQ(quorvane_writer_add_folder(writer, "d", 1), QUORVANE_WRITE_REFUSED);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder for each case, so whatever is found in it at the end came from that case's
    // writer.
    TempDir dir;
    quorvane_writer* writer = nullptr;
    ASSERT_EQ(quorvane_writer_open((dir / "w.pak").c_str(), nullptr, &writer), QUORVANE_OK);
    EXPECT_EQ(quorvane_writer_add(writer, "a", 1, "x", 1), QUORVANE_OK);
    c.end(writer);
    quorvane_writer_free(&writer);
    // Asks for an empty folder and not just for a missing w.pak, so a temporary file left behind
    // is caught as well.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "something was left";
  }
  TempDir dir;
  quorvane_writer* writer = nullptr;
  // Missing parent folders aren't created, and the error comes on opening, before the caller has
  // added anything.
  EXPECT_EQ(quorvane_writer_open((dir / "no/such/folder/w.pak").c_str(), nullptr, &writer),
            QUORVANE_FILE_ERROR);
  EXPECT_EQ(writer, nullptr);
}

// Writes a row in the same form as HearPacked: name, change as a number, text.
void HearRow(void* user, const quorvane_diff_row* row) {
  static_cast<std::vector<std::string>*>(user)->push_back(
      std::string(row->name, row->name_length) + " " +
      std::to_string(static_cast<int>(row->change)) + " " + row->text);
}

TEST(CApiTest, DiffGivesTheCppApisRows) {
  TempDir dir;
  MakeTree(dir / "tree");
  ASSERT_EQ(quorvane_pack((dir / "a.pak").c_str(), (dir / "tree").c_str(), nullptr, nullptr,
                          nullptr, nullptr),
            QUORVANE_OK);
  int same = 0;
  ASSERT_EQ(quorvane_diff((dir / "a.pak").c_str(), (dir / "tree").c_str(), QUORVANE_NAMES_UTF8,
                          nullptr, nullptr, &same),
            QUORVANE_OK);
  // The archive lacks nothing.bin, which the packer leaves out, and still counts as the same. A
  // file that can't be packed is no difference.
  EXPECT_EQ(same, 1);

  // One file is changed and one is new, so the rows have two kinds of difference to report.
  WriteBytes(dir / "tree/readme.txt", Text("read me again"));
  WriteBytes(dir / "tree/new.txt", Text("new"));
  const DiffReport expected = Diff(dir / "a.pak", dir / "tree");
  std::vector<std::string> heard;
  ASSERT_EQ(quorvane_diff((dir / "a.pak").c_str(), (dir / "tree").c_str(), QUORVANE_NAMES_UTF8,
                          HearRow, &heard, &same),
            QUORVANE_OK);
  // same still held the 1 of the first diff, so the 0 was written by this call.
  EXPECT_EQ(same, 0);
  ASSERT_EQ(heard.size(), expected.rows.size());
  for (size_t i = 0; i < heard.size(); ++i) {
    const DiffRow& row = expected.rows[i];
    EXPECT_EQ(heard[i],
              row.name + " " + std::to_string(static_cast<int>(row.change)) + " " + row.text);
  }
  EXPECT_EQ(quorvane_diff((dir / "missing.pak").c_str(), (dir / "tree").c_str(),
                          QUORVANE_NAMES_UTF8, nullptr, nullptr, &same),
            QUORVANE_FILE_ERROR);
  // readme.txt exists but is no archive, which must be told apart from the missing file above.
  EXPECT_EQ(quorvane_diff((dir / "tree/readme.txt").c_str(), (dir / "tree").c_str(),
                          QUORVANE_NAMES_UTF8, nullptr, nullptr, &same),
            QUORVANE_NOT_AN_ARCHIVE);
}

// The last error is the calling thread's own, and a call that succeeds
// clears it.
TEST(CApiTest, TheLastErrorIsEachThreadsOwn) {
  quorvane_archive* archive = nullptr;
  ASSERT_EQ(quorvane_archive_open("/nothing/here.pak", QUORVANE_NAMES_UTF8, &archive),
            QUORVANE_FILE_ERROR);
  // Copied into a string, because the library's own text may change with this thread's next call.
  const std::string words = quorvane_last_message();
  EXPECT_NE(words, "");
  std::string other_thread = "unset";
  // Joined at once, so other_thread is written before it is read below and needs no lock.
  std::thread([&] {
    other_thread = quorvane_last_message();
    quorvane_archive* none = nullptr;
    // Fails on purpose, to leave an error in the other thread. The main thread's message must
    // still be the one from its own failed open.
    quorvane_archive_open(nullptr, QUORVANE_NAMES_UTF8, &none);
  }).join();
  EXPECT_EQ(other_thread, "");
  EXPECT_EQ(quorvane_last_message(), words);
  // This call returns a number and not a status, and it doesn't clear the error; the successful
  // open below does.
  EXPECT_EQ(quorvane_version_number(), unsigned{QUORVANE_VERSION_NUMBER});
  OpenArchive sample(kSample);
  EXPECT_STREQ(quorvane_last_message(), "");
  EXPECT_EQ(quorvane_last_system_error(), 0);
}

}  // namespace
}  // namespace quorvane
