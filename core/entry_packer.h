// Puts one file's bytes into the archive being written, stored or
// compressed, reading and compressing in pieces so that memory stays the
// same whatever the file's size.
#ifndef QUORVANE_CORE_ENTRY_PACKER_H_
#define QUORVANE_CORE_ENTRY_PACKER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "core/base_match.h"
#include "core/pack_records.h"
#include "pak/archive_writer.h"
#include "platform/file_system.h"
#include "platform/outcome.h"

namespace core {

// How one step of packing a file ended. Two values are no ends but say
// where the file goes next, an exception to the rule that an outcome's
// states are ends (docs/developing.md): kPending, "not settled here, the
// caller goes on with the file", and kNeedsPieces; they keep the hand-over
// between a file compressed ahead, its parts and its comparison one value.
// The run turns every file's last step into a core::EntryEnd.
enum class FileOutcomeKind {
  kPacked,
  kUnchanged,         // packed: the old archive holds the file, and its packed bytes were taken
  kEmpty,             // size 0 would read back as a folder
  kTooLarge,          // Size is 32 bits
  kNotAFile,          // replaced by a folder, pipe or device since the walk
  kCannotRead,        // the message says why; the entry is left out
  kChangedWhileRead,  // the file changed or could not be read while packed; left out
  kArchiveError,      // writing the archive failed; the message says why
  kArchiveTooLarge,   // the archive would be 4 GiB or more
  kPending,           // not settled here: the caller goes on with the file
  // Compressed ahead only: the file is no longer as listed (it grew past
  // the most to hold whole, or changed size); PackFile packs it in pieces.
  kNeedsPieces,
  kOutOfMemory,  // memory ran short
};

// Size is a 32-bit field.
inline constexpr uint64_t kMaxEntrySize = 0xFFFFFFFFu;

using FileOutcome = platform::Outcome<FileOutcomeKind>;

// Reused from file to file.
struct PackBuffers {
  PackBuffers();
  std::vector<uint8_t> input;
  std::vector<uint8_t> output;
};

// Appends the data of the file at `path` and, when it is complete, its
// directory record under `name`. A file left out may leave unused bytes in
// the data area; nothing refers to them. A stored file is compared on the
// way with `base`, an old stored entry, if given: kUnchanged when that
// held exactly the bytes written. kOutOfMemory when zlib cannot start.
FileOutcome PackFile(const std::string& path, const std::string& name, uint8_t method,
                     int zlib_level, pak::ArchiveWriter& writer, PackBuffers& buffers,
                     const BaseEntry& base = {});

// Appends the packed bytes of `base`, an old entry found to hold the file
// to be named `name`, and its directory record: kUnchanged, or
// kArchiveError; kPending when the old bytes cannot be read after all (the
// caller packs the file instead; what was appended stays unused).
FileOutcome CopyBaseEntry(const BaseEntry& base, const std::string& name,
                          pak::ArchiveWriter& writer, PackBuffers& buffers);

// Opens the file at `path` to pack it: kPending when it may be packed,
// else why it is left out.
FileOutcome OpenToPack(const std::string& path, platform::InputFile& file);

// Adds the directory record of a file whose data is complete.
void AddFileItem(const std::string& name, uint64_t offset, uint64_t size, uint64_t packed,
                 pak::ArchiveWriter& writer);

// A write to the archive that failed, as a file's outcome: kArchiveError
// or kArchiveTooLarge.
FileOutcome WriteFailure(pak::WriteOutcome written);

// How packing a file ended, as the entry's record says it; kPending and
// kNeedsPieces are never an end (the caller settles the file first).
EntryOutcome EntryOutcomeOf(FileOutcome outcome);

}  // namespace core

#endif  // QUORVANE_CORE_ENTRY_PACKER_H_
