// The system's error number as callers get it: the C interface's last
// system error and the number in each record, FileError::system_error()
// and the reports' numbers, each the number the system refused with, so
// that a caller tells "not found" from "not a folder" without reading
// words. POSIX's: on Windows the same failures give the system's own
// codes, mapped by platform/windows_errors (tested on every system).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "pak/pak_types.h"
#include "quorvane.h"
#include "quorvane/quorvane.h"
#include "tests/temp_dir.h"
#include "tools/archive_builder.h"

namespace quorvane {
namespace {

using testing_support::TempDir;
using testing_support::WriteBytes;

pak::Bytes Text(const std::string& text) { return pak::Bytes(text.begin(), text.end()); }

// A scratch folder holding "file" (a plain file), "folder/" (an empty
// folder), "tree/a.txt" (a folder to pack) and "archive.pak" with three
// files: "sub/a.txt", "b.txt" and "c.txt".
struct Scratch {
  Scratch() {
    WriteBytes(dir / "file", Text("not an archive"));
    std::filesystem::create_directory(dir / "folder");
    std::filesystem::create_directory(dir / "tree");
    WriteBytes(dir / "tree/a.txt", Text("packed"));
    tools::ArchiveBuilder builder(pak::kMethodStore);
    builder.AddFile("sub/a.txt", Text("in a folder"));
    builder.AddFile("b.txt", Text("where a folder stands"));
    builder.AddFile("c.txt", Text("where nothing is"));
    WriteBytes(dir / "archive.pak", builder.Finish());
  }
  std::string operator/(const std::string& relative) const { return dir / relative; }
  TempDir dir;
};

// A chain of folders below `base` whose whole path is longer than the
// system takes (PATH_MAX): no folder past that length can be listed by its
// path. Made and removed through folder descriptors, which take one name
// at a time.
class TooDeepFolders {
 public:
  static constexpr int kLevels = 22;  // 22 names of 200 bytes: past 4096

  explicit TooDeepFolders(const std::string& base) : base_(base) {
    int folder = ::open(base_.c_str(), O_RDONLY | O_DIRECTORY);
    for (int level = 0; level < kLevels && folder >= 0; ++level) {
      ::mkdirat(folder, kName.c_str(), 0777);
      const int inner = ::openat(folder, kName.c_str(), O_RDONLY | O_DIRECTORY);
      ::close(folder);
      folder = inner;
    }
    if (folder >= 0) ::close(folder);
  }

  // Deepest first: each folder removed from the one that holds it.
  ~TooDeepFolders() {
    for (int level = kLevels - 1; level >= 0; --level) {
      int folder = ::open(base_.c_str(), O_RDONLY | O_DIRECTORY);
      for (int step = 0; step < level && folder >= 0; ++step) {
        const int inner = ::openat(folder, kName.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(folder);
        folder = inner;
      }
      if (folder < 0) continue;
      ::unlinkat(folder, kName.c_str(), AT_REMOVEDIR);
      ::close(folder);
    }
  }

  // The deepest folder packing can still list, relative to `base`, and the
  // one inside it that it cannot (as their entries name them).
  static std::string Unlistable(const std::string& base) {
    std::string name;
    while ((base + name).size() + kName.size() + 1 < 4096) name += kName + "/";
    return name + kName + "/";
  }

 private:
  inline static const std::string kName = std::string(200, 'd');
  std::string base_;
};

quorvane_status OpenAndClose(const std::string& path) {
  quorvane_archive* archive = nullptr;
  const quorvane_status status = quorvane_archive_open(path.c_str(), QUORVANE_NAMES_UTF8, &archive);
  quorvane_archive_close(&archive);
  return status;
}

quorvane_status PackWithBase(const std::string& archive, const std::string& folder,
                             const std::string& base) {
  quorvane_pack_options* options = nullptr;
  if (quorvane_pack_options_new(&options) != QUORVANE_OK) return QUORVANE_OUT_OF_MEMORY;
  if (!base.empty()) quorvane_pack_options_base(options, base.c_str());
  const quorvane_status status =
      quorvane_pack(archive.c_str(), folder.c_str(), options, nullptr, nullptr, nullptr);
  quorvane_pack_options_free(&options);
  return status;
}

quorvane_status OpenWriter(const std::string& path) {
  quorvane_writer* writer = nullptr;
  const quorvane_status status = quorvane_writer_open(path.c_str(), nullptr, &writer);
  quorvane_writer_free(&writer);
  return status;
}

quorvane_status Compare(const std::string& archive, const std::string& folder) {
  return quorvane_diff(archive.c_str(), folder.c_str(), QUORVANE_NAMES_UTF8, nullptr, nullptr,
                       nullptr);
}

struct FailedCall {
  const char* name;
  std::function<quorvane_status(const Scratch&)> call;
  quorvane_status status;
  int system_error;
};

const std::vector<FailedCall>& FailedCalls() {
  static const std::vector<FailedCall> calls = {
      {"an archive path where nothing is",
       [](const Scratch& s) { return OpenAndClose(s / "missing.pak"); }, QUORVANE_FILE_ERROR,
       ENOENT},
      // The folder opens; the library then finds it is no file, which no
      // system call refused: no number.
      {"a folder given as the archive", [](const Scratch& s) { return OpenAndClose(s / "folder"); },
       QUORVANE_NOT_AN_ARCHIVE, 0},
      {"an archive path through a file",
       [](const Scratch& s) { return OpenAndClose(s / "file/x.pak"); }, QUORVANE_FILE_ERROR,
       ENOTDIR},
      {"a file that is not an archive", [](const Scratch& s) { return OpenAndClose(s / "file"); },
       QUORVANE_NOT_AN_ARCHIVE, 0},
      {"a call refused before it began",
       [](const Scratch&) { return quorvane_archive_open(nullptr, QUORVANE_NAMES_UTF8, nullptr); },
       QUORVANE_BAD_ARGUMENT, 0},
      {"packing into a missing folder",
       [](const Scratch& s) { return PackWithBase(s / "missing/out.pak", s / "tree", ""); },
       QUORVANE_FILE_ERROR, ENOENT},
      {"packing into a path through a file",
       [](const Scratch& s) { return PackWithBase(s / "file/out.pak", s / "tree", ""); },
       QUORVANE_FILE_ERROR, ENOTDIR},
      {"packing a missing folder",
       [](const Scratch& s) { return PackWithBase(s / "out.pak", s / "missing", ""); },
       QUORVANE_FILE_ERROR, ENOENT},
      {"packing over a missing base archive",
       [](const Scratch& s) { return PackWithBase(s / "out.pak", s / "tree", s / "missing.pak"); },
       QUORVANE_FILE_ERROR, ENOENT},
      {"a writer in a missing folder",
       [](const Scratch& s) { return OpenWriter(s / "missing/out.pak"); }, QUORVANE_FILE_ERROR,
       ENOENT},
      {"comparing with a missing archive",
       [](const Scratch& s) { return Compare(s / "missing.pak", s / "tree"); }, QUORVANE_FILE_ERROR,
       ENOENT},
      {"comparing a missing folder",
       [](const Scratch& s) { return Compare(s / "archive.pak", s / "missing"); },
       QUORVANE_FILE_ERROR, ENOENT},
  };
  return calls;
}

// Each failed call leaves its own number, whatever the call before left:
// one with another number goes first, so that a number left over or one
// not reset fails.
TEST(SystemErrorTest, EachFailedCallLeavesTheSystemsNumber) {
  const Scratch s;
  for (const FailedCall& c : FailedCalls()) {
    SCOPED_TRACE(c.name);
    const bool other_is_enoent = c.system_error != ENOENT;
    ASSERT_EQ(OpenAndClose(other_is_enoent ? s / "missing.pak" : s / "file/x.pak"),
              QUORVANE_FILE_ERROR);
    ASSERT_EQ(quorvane_last_system_error(), other_is_enoent ? ENOENT : ENOTDIR);
    EXPECT_EQ(c.call(s), c.status) << quorvane_last_message();
    EXPECT_EQ(quorvane_last_system_error(), c.system_error) << quorvane_last_message();
  }
}

struct ThrowingCall {
  const char* name;
  std::function<void(const Scratch&)> call;
  int system_error;
};

// The C++ interface's FileError carries the same numbers.
TEST(SystemErrorTest, FileErrorCarriesTheSystemsNumber) {
  const Scratch s;
  const ThrowingCall calls[] = {
      {"an archive path where nothing is",
       [](const Scratch& s) { Archive::Open(s / "missing.pak"); }, ENOENT},
      {"an archive path through a file", [](const Scratch& s) { Archive::Open(s / "file/x.pak"); },
       ENOTDIR},
      {"packing into a missing folder",
       [](const Scratch& s) { Pack(s / "missing/out.pak", s / "tree"); }, ENOENT},
      {"packing into a path through a file",
       [](const Scratch& s) { Pack(s / "file/out.pak", s / "tree"); }, ENOTDIR},
      {"packing a missing folder", [](const Scratch& s) { Pack(s / "out.pak", s / "missing"); },
       ENOENT},
      {"packing over a missing base archive",
       [](const Scratch& s) {
         PackOptions options;
         options.base = s / "missing.pak";
         Pack(s / "out.pak", s / "tree", options);
       },
       ENOENT},
      {"a writer in a missing folder",
       [](const Scratch& s) { ArchiveWriter writer(s / "missing/out.pak"); }, ENOENT},
      {"a writer through a file",
       [](const Scratch& s) { ArchiveWriter writer(s / "file/out.pak"); }, ENOTDIR},
      {"comparing with a missing archive",
       [](const Scratch& s) { Diff(s / "missing.pak", s / "tree"); }, ENOENT},
      {"comparing a missing folder",
       [](const Scratch& s) { Diff(s / "archive.pak", s / "missing"); }, ENOENT},
  };
  for (const ThrowingCall& c : calls) {
    SCOPED_TRACE(c.name);
    try {
      c.call(s);
      ADD_FAILURE() << "nothing thrown";
    } catch (const FileError& error) {
      EXPECT_EQ(error.system_error(), c.system_error) << error.what();
    }
  }
}

// A FileError the library makes of its own reasons has no number.
TEST(SystemErrorTest, AFileErrorOfTheLibrarysOwnHasNoNumber) {
  EXPECT_EQ(FileError("words").system_error(), 0);
  EXPECT_EQ(FileError("words", ENOSPC).system_error(), ENOSPC);
}

struct HeardEntry {
  std::string name;
  quorvane_outcome outcome;
  int system_error;
};

int HearEntry(void* user, const quorvane_entry_record* record) {
  static_cast<std::vector<HeardEntry>*>(user)->push_back(
      {std::string(record->name_bytes, record->name_bytes_length), record->outcome,
       record->system_error});
  return 0;
}

// Where an entry's file cannot be made, its record says the number: a
// file where its folder must be (ENOTDIR), a folder where its file must be
// (EISDIR, from the rename that would put the file there).
TEST(SystemErrorTest, EachEntryRecordGivesTheSystemsNumber) {
  const Scratch s;
  const struct {
    const char* name;
    EntryOutcome outcome;
    int system_error;
  } expected[] = {
      {"sub/a.txt", EntryOutcome::kWriteError, ENOTDIR},
      {"b.txt", EntryOutcome::kWriteError, EISDIR},
      {"c.txt", EntryOutcome::kDone, 0},
  };
  for (const char* front : {"c", "cpp"}) {
    SCOPED_TRACE(front);
    const std::string out = s / front;
    std::filesystem::create_directories(out + "/b.txt/inside");
    WriteBytes(out + "/sub", Text("a file where a folder must be"));
    std::vector<HeardEntry> heard;
    if (std::string(front) == "c") {
      quorvane_archive* archive = nullptr;
      ASSERT_EQ(quorvane_archive_open((s / "archive.pak").c_str(), QUORVANE_NAMES_UTF8, &archive),
                QUORVANE_OK);
      EXPECT_EQ(quorvane_archive_extract(archive, out.c_str(), nullptr, HearEntry, &heard, nullptr),
                QUORVANE_OK);
      quorvane_archive_close(&archive);
    } else {
      for (const EntryReport& entry : Archive::Open(s / "archive.pak").Extract(out).entries) {
        heard.push_back(
            {entry.name_bytes, static_cast<quorvane_outcome>(entry.outcome), entry.system_error});
      }
    }
    ASSERT_EQ(heard.size(), std::size(expected));
    for (size_t i = 0; i < heard.size(); ++i) {
      EXPECT_EQ(heard[i].name, expected[i].name);
      EXPECT_EQ(static_cast<int>(heard[i].outcome), static_cast<int>(expected[i].outcome));
      EXPECT_EQ(heard[i].system_error, expected[i].system_error) << expected[i].name;
    }
  }
}

struct HeardName {
  std::string name;
  int kind;  // a quorvane_pack_outcome or a quorvane_change
  int system_error;
};

void HearPacked(void* user, const quorvane_pack_record* record) {
  static_cast<std::vector<HeardName>*>(user)->push_back(
      {std::string(record->name, record->name_length), record->outcome, record->system_error});
}

void HearRow(void* user, const quorvane_diff_row* row) {
  static_cast<std::vector<HeardName>*>(user)->push_back(
      {std::string(row->name, row->name_length), row->change, row->system_error});
}

// The number of the record of `name` among `heard`, after checking that
// every other record has none; -1 when no record has that name.
int NumberOf(const std::vector<HeardName>& heard, const std::string& name, int& kind) {
  int number = -1;
  for (const HeardName& one : heard) {
    if (one.name == name) {
      number = one.system_error;
      kind = one.kind;
    } else {
      EXPECT_EQ(one.system_error, 0) << one.name;
    }
  }
  return number;
}

// A folder that cannot be listed is left out of packing, and not known to
// a comparison, with the system's number (ENAMETOOLONG: its path is too
// long); every other name, the folders above it among them, has none.
TEST(SystemErrorTest, APackRecordAndADiffRowGiveTheSystemsNumber) {
  const Scratch s;
  const TooDeepFolders deep(s / "tree");
  const std::string unlistable = TooDeepFolders::Unlistable(s / "tree/");
  int kind = -1;

  std::vector<HeardName> packed;
  ASSERT_EQ(quorvane_pack((s / "out.pak").c_str(), (s / "tree").c_str(), nullptr, HearPacked,
                          &packed, nullptr),
            QUORVANE_OK)
      << quorvane_last_message();
  EXPECT_EQ(NumberOf(packed, unlistable, kind), ENAMETOOLONG);
  EXPECT_EQ(kind, QUORVANE_LEFT_OUT);
  for (const PackEntryReport& entry : Pack(s / "out2.pak", s / "tree").entries) {
    EXPECT_EQ(entry.system_error, entry.name == unlistable ? ENAMETOOLONG : 0) << entry.name;
  }

  std::vector<HeardName> rows;
  ASSERT_EQ(quorvane_diff((s / "out.pak").c_str(), (s / "tree").c_str(), QUORVANE_NAMES_UTF8,
                          HearRow, &rows, nullptr),
            QUORVANE_OK)
      << quorvane_last_message();
  EXPECT_EQ(NumberOf(rows, unlistable, kind), ENAMETOOLONG);
  EXPECT_EQ(kind, QUORVANE_UNREADABLE);
  for (const DiffRow& row : Diff(s / "out.pak", s / "tree").rows) {
    EXPECT_EQ(row.system_error, row.name == unlistable ? ENAMETOOLONG : 0) << row.name;
  }
}

}  // namespace
}  // namespace quorvane
