/*
 * Turns what the header test and the directory readers report into the typed ends a run acts on.
 * OpenArchive hands an opened file to ExamineArchive, which stores the byte source, header and
 * verdict in the Archive that the later calls share. Reading, checking and listing go through that
 * source and header, so they must follow an open that ended in kOpened.
 */
#include "core/archive.h"

#include <utility>

#include "pak/archive_file.h"
#include "platform/fault.h"

namespace core {

namespace {

// The failures that end a run say where they arose.
DirectoryOutcome Ended(pak::DirectoryStatus status, uint64_t missing_bytes,
                       const void* fault_address) {
  DirectoryOutcome outcome{status};
  if (status == pak::DirectoryStatus::kDamaged) outcome.bytes = missing_bytes;
  if (status == pak::DirectoryStatus::kRangeError || status == pak::DirectoryStatus::kOutOfMemory) {
    outcome.fault_address = fault_address;
  }
  return outcome;
}

}  // namespace

OpenOutcome OpenArchive(const std::string& path, Archive& archive) {
  auto file = std::make_unique<pak::ArchiveFile>();
  platform::Outcome<platform::InputFile::OpenStatus> opened = file->Open(path);
  // The two early returns leave `archive` untouched: its verdict is then whatever the caller had
  // there, not a finding about this file.
  switch (opened.end) {
    case platform::InputFile::OpenStatus::kFailed:
      return platform::WithReasonOf(OpenEnd::kCannotOpen, std::move(opened));
    case platform::InputFile::OpenStatus::kNotAFile:
      return {OpenEnd::kNotAFile};
    case platform::InputFile::OpenStatus::kOpened:
      break;
  }
  return ExamineArchive(std::move(file), archive);
}

OpenOutcome ExamineArchive(std::unique_ptr<pak::ByteSource> bytes, Archive& archive) {
  // Stored before the test, which reads through it; a refused source stays with the archive too.
  archive.bytes = std::move(bytes);
  archive.verdict = pak::ExamineHeader(*archive.bytes, archive.header);
  return {archive.verdict == pak::HeaderVerdict::kArchive ? OpenEnd::kOpened
                                                          : OpenEnd::kNotArchive};
}

DirectoryOutcome ReadEntries(Archive& archive) {
  pak::DirectoryResult directory = pak::ReadDirectory(*archive.bytes, archive.header);
  // Taken over whatever the status, so callers look at the outcome before relying on the entries.
  archive.entries = std::move(directory.items);
  return Ended(directory.status, directory.missing_bytes, platform::CallSiteAddress());
}

DirectoryOutcome CheckEntries(Archive& archive) {
  uint64_t missing_bytes = 0;
  const pak::DirectoryStatus status =
      pak::CheckDirectory(*archive.bytes, archive.header, &missing_bytes);
  return Ended(status, missing_bytes, platform::CallSiteAddress());
}

DirectoryOutcome ListEntries(Archive& archive, EntrySelection& selection,
                             const std::function<void(const pak::TPAKItem&)>& visit) {
  const pak::DirectoryStatus status =
      pak::VisitDirectory(*archive.bytes, archive.header, [&](pak::TPAKItem& item) {
        if (selection.Take(item)) visit(item);
      });
  // The visit yields no count of missing bytes, so a damaged end carries 0 here; CheckEntries is
  // the call that gives the number.
  return Ended(status, 0, platform::CallSiteAddress());
}

}  // namespace core
