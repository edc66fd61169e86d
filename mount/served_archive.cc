#include "mount/served_archive.h"

#include <sys/stat.h>

#include <new>

#include "console/entry_words.h"
#include "core/entry_selection.h"

namespace mount {

ServeOutcome OpenServedArchive(const std::string& path, bool names_cp1252,
                               core::ReaderLimits limits, ServedArchive& served) {
  core::Archive& archive = served.archive;
  const core::OpenOutcome opened = core::OpenArchive(path, archive);
  switch (opened.end) {
    case core::OpenEnd::kCannotOpen:
      return {ServeEnd::kCannotOpen, opened.message};
    case core::OpenEnd::kNotAFile:
      return {ServeEnd::kNotArchive, console::kArchiveNotAFile};
    case core::OpenEnd::kNotArchive:
      return {ServeEnd::kNotArchive,
              console::NotArchiveReason(archive.verdict, archive.header, archive.bytes->Size())};
    case core::OpenEnd::kOpened:
      break;
  }
  struct stat info;
  if (::stat(path.c_str(), &info) == 0) served.time = info.st_mtim;
  core::Selection every_entry;
  every_entry.names_cp1252 = names_cp1252;
  core::EntrySelection selection(every_entry);
  uint32_t index = 0;
  try {
    // Checked first, as the extractor's test reads it whole, so that a
    // damaged directory is refused with the same reason; and so the count
    // the tree is sized for is one the file holds.
    core::DirectoryOutcome read = core::CheckEntries(archive);
    if (read.Is(pak::DirectoryStatus::kLoaded)) {
      served.tree.Reserve(pak::ClaimedEntryCount(*archive.bytes, archive.header));
      read = core::ListEntries(archive, selection, [&](const pak::TPAKItem& item) {
        (void)served.tree.Add(item, index++);
      });
    }
    switch (read.end) {
      case pak::DirectoryStatus::kLoaded:
        break;
      case pak::DirectoryStatus::kDamaged:
        return {ServeEnd::kDamagedDirectory, console::DamagedDirectoryReason(read.bytes)};
      case pak::DirectoryStatus::kRangeError:  // a count or a name no directory can hold
        return {ServeEnd::kDamagedDirectory};
      case pak::DirectoryStatus::kOutOfMemory:
        return {ServeEnd::kOutOfMemory};
    }
    served.tree.Finish();
  } catch (const std::bad_alloc&) {
    return {ServeEnd::kOutOfMemory};
  }
  served.readers = std::make_unique<core::EntryReaders>(*archive.bytes, limits);
  return {ServeEnd::kReady};
}

}  // namespace mount
