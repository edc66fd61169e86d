// An archive opened once and held for as long as it is served, so that
// another file put in its place changes nothing: its tree as extracting
// it would write it, and its entries' bytes read at any offset.
#ifndef QUORVANE_MOUNT_SERVED_ARCHIVE_H_
#define QUORVANE_MOUNT_SERVED_ARCHIVE_H_

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "core/archive.h"
#include "core/entry_reader.h"
#include "core/extracted_tree.h"
#include "platform/outcome.h"

namespace mount {

struct ServedArchive {
  core::Archive archive;  // its directory is not kept: the tree holds what is served
  core::ExtractedTree tree;
  std::unique_ptr<core::EntryReaders> readers;
  timespec time{};  // the archive's modification time, every node's times
};

// How opening an archive to serve it ended.
enum class ServeEnd {
  kReady,
  kCannotOpen,        // `message`: the system's reason
  kNotArchive,        // `message`: why, as the extractor's test says it
  kDamagedDirectory,  // `message`: why, as the extractor's test says it ("" when unknown)
  kOutOfMemory,       // the directory did not fit
};
using ServeOutcome = platform::Outcome<ServeEnd>;

// Opens the archive at `path`, reads its directory entry by entry into the
// tree (the names read as code page 1252 with `names_cp1252`) and makes
// its readers.
ServeOutcome OpenServedArchive(const std::string& path, bool names_cp1252,
                               core::ReaderLimits limits, ServedArchive& served);

}  // namespace mount

#endif  // QUORVANE_MOUNT_SERVED_ARCHIVE_H_
