// What packing a folder, or comparing it with an archive, reports: per
// entry how it ended, per run why it stopped, each a typed end state with
// the system's reason and error number where there is one. The words the
// packer's transcript and the library's reports give them are the fronts'
// (see console/pack_words.h); nothing here is ever read back from them.
#ifndef QUORVANE_CORE_PACK_RECORDS_H_
#define QUORVANE_CORE_PACK_RECORDS_H_

#include <cstdint>
#include <string>

#include "pak/archive_writer.h"
#include "pak/pak_types.h"
#include "platform/outcome.h"

namespace core {

// How one file or folder of the packed folder ended.
enum class EntryEnd {
  kPacked,     // a file's bytes went in
  kUnchanged,  // taken from the old archive (--base) as they were
  kFolder,     // a folder entry went in
  // Left out; the archive is written without it.
  kEmpty,             // a file of 0 bytes would read back as a folder
  kTooLarge,          // 4 GiB or more: an entry's size is 32 bits
  kSymbolicLink,      // links are not followed
  kNotAFile,          // a pipe, device or socket, or one since the folder walk
  kUnsafeName,        // a name the extractor refuses or Windows reads as another
  kNotInCodePage,     // a name code page 1252 cannot hold (--names=cp1252)
  kCannotRead,        // the system's reason is the message
  kChangedWhileRead,  // the file changed, or could not be read, while packed
  kTemporaryFile,     // one of the programs' own leftovers: not even counted
  // Writing the archive failed: the run ends, nothing written.
  kWriteFailed,      // the system's reason is the message
  kArchiveTooLarge,  // the archive would be 4 GiB or more
  // Memory ran short: the run ends, and no entry's record says so.
  kOutOfMemory,
};

// The message is the system's reason for kCannotRead and kWriteFailed,
// and `error_number` its error number (0 where the program decided);
// `bytes` the entry's packed size for kPacked and kUnchanged.
using EntryOutcome = platform::Outcome<EntryEnd>;

// Whether the entry is left out of an archive that is written all the same.
inline bool IsLeftOut(EntryEnd end) {
  return end >= EntryEnd::kEmpty && end <= EntryEnd::kTemporaryFile;
}

// Whether the entry went into the archive.
inline bool WentIn(EntryEnd end) {
  return end == EntryEnd::kPacked || end == EntryEnd::kUnchanged || end == EntryEnd::kFolder;
}

// Why a packing run stopped.
enum class PackEnd {
  kWritten,
  kBaseRefused,       // the old archive (--base) could not be used: the listener heard why
  kFolderUnreadable,  // the folder itself could not be listed: the system's reason
  kArchiveTooLarge,   // the archive would be 4 GiB or more
  kWriteFailed,       // creating, writing or replacing the archive: the system's reason
  kEntryFailed,       // writing an entry failed: its record says why
  kOutOfMemory,
  kStopped,  // the listener asked
};

using PackOutcome = platform::Outcome<PackEnd>;

struct PackCounts {
  uint64_t packed = 0;     // entries in the archive
  uint64_t entries = 0;    // files and folders found, leftovers of ours not counted
  uint64_t unchanged = 0;  // taken from the old archive as they were
};

struct PackResult {
  PackOutcome outcome{PackEnd::kWritten};
  PackCounts counts;  // when written
};

// What packing would do with one name, against the old archive.
enum class NameChange {
  kSame,
  kAdded,
  kRemoved,  // in the archive only, or packing would leave the folder's entry out
  kChanged,
  kUnreadable,  // the file or folder could not be read: not known
  kLeftOut,     // in the folder only, and packing would leave it out
};

// One name compared. `packing` is what packing would do with the folder's
// entry of the name: kPacked or kFolder when it would take it, else why
// not (kCannotRead and kChangedWhileRead for kUnreadable); kPacked for a
// name of the archive alone.
struct ComparedName {
  NameChange change = NameChange::kSame;
  EntryOutcome packing{EntryEnd::kPacked};
};

struct DiffCounts {
  uint64_t added = 0;
  uint64_t removed = 0;
  uint64_t changed = 0;
  uint64_t unchanged = 0;
  uint64_t unreadable = 0;  // not compared: the file or folder could not be read
};

// Why a comparison stopped.
enum class DiffEnd {
  kCompared,
  kBaseRefused,       // the old archive could not be read: the listener heard why
  kFolderUnreadable,  // the folder itself could not be listed: the system's reason
  kOutOfMemory,
  kStopped,  // the listener asked
};

using DiffOutcome = platform::Outcome<DiffEnd>;

struct DiffResult {
  DiffOutcome outcome{DiffEnd::kCompared};
  DiffCounts counts;  // when compared
};

// What a listener tells a run after each entry or name.
enum class Next { kGoOn, kStop };

// How a folder is packed, or compared with an old archive.
struct PackSettings {
  std::string folder;
  // The archive to write; for a comparison, the one a run would write:
  // like that, it is not taken for a file of the folder.
  std::string archive;
  uint8_t method = pak::kMethodZlib;
  int level = 6;
  // The old archive whose entries a file may take unchanged; for a
  // comparison, the archive compared. Empty for none.
  std::string base;
  // The names go into the archive in code page 1252.
  bool names_cp1252 = false;
  // The most bytes the archive may come to: the format's (tests take less).
  uint64_t most_archive_bytes = pak::kMaxArchiveSize;
};

}  // namespace core

#endif  // QUORVANE_CORE_PACK_RECORDS_H_
