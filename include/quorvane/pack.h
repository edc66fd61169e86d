// Writing an archive: a folder packed as `quorvane-pack` packs it, or
// entries given one by one.
#ifndef QUORVANE_PACK_H_
#define QUORVANE_PACK_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "quorvane/archive.h"
#include "quorvane/errors.h"
#include "quorvane/export.h"

namespace quorvane {

struct PackEntryReport;

struct PackOptions {
  Method method = Method::kZlib;
  int level = 6;  // zlib's level, 0 to 9
  // An old archive whose entries a file may take unchanged (--base): its
  // packed bytes are copied when it holds the same name with the same
  // bytes. Empty for none.
  std::string base;
  NameRule names = NameRule::kUtf8;  // kCodePage1252: --names=cp1252
  unsigned threads = 0;              // compressing ahead; 0: as the program chooses
  // Told each file's and folder's report as soon as it is packed; returning
  // false stops the run there: no archive is written, and the report says
  // stopped.
  std::function<bool(const PackEntryReport&)> on_entry;
};

enum class PackOutcome {
  kPacked,
  kUnchanged,      // taken from the base archive as it was
  kFolder,         // an empty folder, kept as a folder entry
  kLeftOut,        // not packed (unreadable, too large, empty, unsafe name...): see text
  kTemporaryFile,  // one of the programs' own leftovers: not packed, not a failure
};

struct PackEntryReport {
  std::string name;  // the entry's name as the archive holds it
  PackOutcome outcome = PackOutcome::kPacked;
  std::string text;  // the words the transcript ends the entry's line with
  // Left out because it could not be read: the system's error number (as
  // FileError's); else 0.
  int system_error = 0;
};

struct QUORVANE_API PackReport {
  std::vector<PackEntryReport> entries;
  bool stopped = false;  // on_entry stopped the run: no archive was written
  // Every file and folder is in the archive.
  bool complete() const;
};

// Packs `folder` into the archive at `archive_path` (the archive first, as
// in every call that takes both), which is replaced only once the new one
// is complete. Throws (FileError, WriteRefused, ...) when no archive was
// written; entries left out are in the report.
QUORVANE_API PackReport Pack(const std::string& archive_path, const std::string& folder,
                             const PackOptions& options = {});

// Entries given one by one, compressed as `quorvane-pack` compresses files:
// the same bytes under the same names in the same order make the same
// archive. The archive is written to a temporary file beside `path`, which
// Finish puts in its place; without Finish (an exception, or the writer
// dropped) nothing at `path` changes. After a FileError the writer takes
// nothing more (WriteRefused); a WriteRefused leaves it as it was.
class QUORVANE_API ArchiveWriter {
 public:
  explicit ArchiveWriter(const std::string& path, const PackOptions& options = {});
  ArchiveWriter(ArchiveWriter&&) noexcept;
  ArchiveWriter& operator=(ArchiveWriter&&) noexcept;
  ~ArchiveWriter();

  // `name` is the entry's name as the archive will hold it, with `/`
  // between folders. Throws WriteRefused, with the reason, for an archive
  // that would pass 4 GiB and for a name the packer never makes: empty, with
  // a 0 byte or a `\`, starting with `/`, with an empty (`a//b`), `.` or
  // `..` component, one Windows would misread (`CON`, `a:b`, `x.`), ending
  // in `/` (a file's), given before, a folder's already (`f` after `f/g` or
  // `f/`), or below a file (`f/g` after `f`). FileError when writing fails.
  void Add(std::string_view name, const void* data, size_t size);
  void Add(std::string_view name, const std::vector<uint8_t>& data) {
    Add(name, data.data(), data.size());
  }
  // The bytes come from `read` (0 at the end, and it is not called again),
  // in pieces of its choosing. Memory stays bounded: a stream longer than
  // the packer compresses whole (8 MiB) is compressed in parts as it comes,
  // and is not compared with the old archive (`base`).
  void AddStream(std::string_view name,
                 const std::function<size_t(void* out, size_t capacity)>& read);
  // A folder entry: `name` with a `/` added when it has none. Refused as Add
  // refuses a name, and when given before or a file's already; a folder
  // that files already imply (`d/` after `d/x`) is taken.
  void AddFolder(std::string_view name);
  void Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

enum class Change {
  kSame,        // the archive holds the file as it is
  kAdded,       // in the folder only
  kRemoved,     // in the archive only
  kChanged,     // in both, with other bytes
  kUnreadable,  // the file could not be read: not known
  kLeftOut,     // in the folder only, and packing would leave it out (see text)
};

struct DiffRow {
  std::string name;
  Change change = Change::kSame;
  std::string text;      // the line `quorvane-pack --diff` prints for it
  int system_error = 0;  // kUnreadable: the system's error number (as FileError's), or 0
};

struct QUORVANE_API DiffReport {
  std::vector<DiffRow> rows;  // every name of either, in the packer's order
  bool same() const;          // nothing added, removed, changed or unknown (as --diff's exit 0)
};

// Compares `folder` with the archive at `archive_path` as
// `quorvane-pack --diff` does; writes nothing. Throws FileError or
// NotAnArchive when either cannot be read at all.
QUORVANE_API DiffReport Diff(const std::string& archive_path, const std::string& folder,
                             NameRule names = NameRule::kUtf8);

}  // namespace quorvane

#endif  // QUORVANE_PACK_H_
