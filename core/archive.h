// An archive opened for a run: its header tested, then its directory read
// whole (to extract or test it) or checked and visited entry by entry (to
// list it, so that memory does not grow with the directory).
#ifndef QUORVANE_CORE_ARCHIVE_H_
#define QUORVANE_CORE_ARCHIVE_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/entry_selection.h"
#include "pak/byte_source.h"
#include "pak/directory_reader.h"
#include "pak/header.h"
#include "pak/pak_types.h"
#include "platform/outcome.h"

namespace core {

// How opening a file as an archive ended.
enum class OpenEnd {
  kOpened,      // an archive: its header is read
  kCannotOpen,  // the system refused it: `message` is its reason
  kNotAFile,    // a folder, or anything else that is not a file
  kNotArchive,  // the header test refused it: Archive::verdict says why
};
using OpenOutcome = platform::Outcome<OpenEnd>;

// How reading, checking or visiting the directory ended: for kDamaged,
// `bytes` is how far at least the directory runs past the end of the file
// (0 when its reader could not tell); for kRangeError and kOutOfMemory,
// `fault_address` says where the run ends.
using DirectoryOutcome = platform::Outcome<pak::DirectoryStatus>;

struct Archive {
  std::unique_ptr<pak::ByteSource> bytes;
  pak::TPAKHeader header{};
  pak::HeaderVerdict verdict = pak::HeaderVerdict::kArchive;
  pak::TPAKDirectory entries;  // once ReadEntries loaded them
};

// Opens the file at `path` and tests its header.
OpenOutcome OpenArchive(const std::string& path, Archive& archive);
// Tests the header of `bytes`, which `archive` keeps: kOpened or kNotArchive.
OpenOutcome ExamineArchive(std::unique_ptr<pak::ByteSource> bytes, Archive& archive);

// Reads the whole directory into `archive.entries`.
DirectoryOutcome ReadEntries(Archive& archive);
// Checks the directory as ReadEntries reads it, keeping nothing.
DirectoryOutcome CheckEntries(Archive& archive);
// Calls `visit` with each entry `selection` takes, named as the system
// names files, one entry held at a time; anything but kLoaded stops there.
DirectoryOutcome ListEntries(Archive& archive, EntrySelection& selection,
                             const std::function<void(const pak::TPAKItem&)>& visit);

}  // namespace core

#endif  // QUORVANE_CORE_ARCHIVE_H_
