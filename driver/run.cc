/*
 * Runs the extractor for one mask and turns what happened into an exit code. Run prints the banner
 * and passes the first argument to ExtractAll, which finds the archives and takes them one by one
 * through ProcessArchive; that opens the file, checks its header, reads its directory and leaves
 * the entries to ExtractEntries. An incomplete archive only changes the exit code and the next one
 * follows. A fatal result fills the caller's Fault and ends the whole run through ReportFailure.
 */
#include "driver/run.h"

#include <new>

#include "console/shared_texts.h"
#include "driver/archive_search.h"
#include "driver/failure_report.h"
#include "driver/output_prefix.h"
#include "driver/transcript.h"
#include "extract/archive_file.h"
#include "extract/entry_extractor.h"
#include "extract/run_archives.h"
#include "pak/directory_reader.h"
#include "pak/header.h"
#include "platform/process.h"
#include "platform/worker_thread.h"

namespace driver {

namespace {

using console::MethodText;
using console::ProgressText;

// kComplete also covers a file that turns out not to be an archive. With kFatal the function has
// filled in `fault`; with the other two it is left untouched.
enum class ArchiveResult { kComplete, kIncomplete, kFatal };

using OpenStatus = platform::InputFile::OpenStatus;

// Extracts in directory order and writes one transcript line per entry. A failed entry does not
// stop the loop; only a fatal one does.
ArchiveResult ExtractEntries(extract::ArchiveFile& archive, const pak::TPAKHeader& header,
                             const pak::TPAKDirectory& directory, const std::string& prefix,
                             const extract::RunArchives& archives, Console& console,
                             platform::Fault& fault) {
  extract::ArchiveExtractor extractor(archive, header.Method, directory, prefix,
                                      platform::WorkerThreadCount(), {}, &archives);
  ArchiveResult result = ArchiveResult::kComplete;
  const int64_t count = static_cast<int64_t>(directory.size());
  for (int64_t j = 0; j < count; ++j) {
    const pak::TPAKItem& item = directory[static_cast<size_t>(j)];
    console.Write(ProgressText(j + 1, count, console.Shown(item.Name)));
    // The line has no end yet: on a terminal the flush shows which entry is being worked on before
    // its outcome is known.
    console.FlushIfTerminal();
    const extract::EntryOutcome outcome = extractor.ExtractEntry(static_cast<size_t>(j));
    // Returns without an outcome text, so the progress text stays an unfinished line, which
    // ReportFailure flushes before its report.
    if (outcome.kind == extract::EntryOutcomeKind::kFatal) {
      fault = outcome.fault;
      return ArchiveResult::kFatal;
    }
    console.Line(OutcomeText(outcome, item.Size));
    // A folder entry counts as handled in full. An unsafe path, damaged data or a write error
    // marks the archive incomplete, and later successes do not undo that.
    if (outcome.kind != extract::EntryOutcomeKind::kDone &&
        outcome.kind != extract::EntryOutcomeKind::kFolder) {
      result = ArchiveResult::kIncomplete;
    }
  }
  return result;
}

// `folder` is where the search found `name`; the output goes to the working
// folder all the same.
ArchiveResult ProcessArchive(const std::string& folder, const std::string& name,
                             const extract::RunArchives& archives, Console& console,
                             platform::Fault& fault) {
  // The search folder may be the working folder under another spelling, so the files themselves
  // are compared. It matters for the prefix: "noext" found in the working folder gives "noext.d/",
  // as "noext/" would clash with the archive, but found elsewhere it gives "noext/". The folder is
  // joined to the name as it stands, so it must bring its own separator.
  const bool in_working_folder = folder.empty() || platform::SameFile(folder + name, name);
  const std::string prefix = OutputPrefix(name, in_working_folder);
  console.Write(kArchiveStart);
  console.Write(console.Shown(name));
  console.FlushIfTerminal();

  extract::ArchiveFile archive;
  std::string error;
  // A file that cannot be opened makes the run incomplete; something that is not a file, like a
  // file with a wrong header below, is reported and counts as handled.
  switch (archive.Open(folder + name, error)) {
    case OpenStatus::kFailed:
      console.Line(kCannotOpen + error);
      return ArchiveResult::kIncomplete;
    case OpenStatus::kNotAFile:
      console.Line(kNotArchive);
      return ArchiveResult::kComplete;
    case OpenStatus::kOpened:
      break;
  }
  pak::TPAKHeader header;
  if (!pak::CheckHeader(archive, header)) {
    console.Line(kNotArchive);
    return ArchiveResult::kComplete;
  }
  console.Line(MethodText(header.Method));

  // A damaged directory costs only this archive, while a range error or lack of memory ends the
  // run.
  const pak::DirectoryResult directory = pak::ReadDirectory(archive, header);
  switch (directory.status) {
    case pak::DirectoryStatus::kRangeError:
      fault = {platform::FaultKind::kRangeError, platform::CallSiteAddress()};
      return ArchiveResult::kFatal;
    case pak::DirectoryStatus::kOutOfMemory:
      fault = {platform::FaultKind::kOutOfMemory, platform::CallSiteAddress()};
      return ArchiveResult::kFatal;
    case pak::DirectoryStatus::kDamaged:
      console.Line(kDamagedDirectory);
      return ArchiveResult::kIncomplete;
    case pak::DirectoryStatus::kLoaded:
      break;
  }
  return ExtractEntries(archive, header, directory.items, prefix, archives, console, fault);
}

// Flushes what the transcript still holds first, so the report comes after it, then flushes the
// report itself. The address is given relative to the module.
ExitCode ReportFailure(const platform::Fault& fault, Console& console) {
  console.Flush();
  console.Write(FailureReport(fault.kind, platform::ModuleFileName(),
                              platform::ModuleRelativeAddress(fault.address)));
  console.Flush();
  return kExitFailure;
}

ExitCode ExtractAll(const std::string& mask, Console& console) {
  const FoundArchives found = FindArchives(mask);
  // A mask that matches nothing is reported but is no failure: the exit code stays 0.
  if (found.names.empty()) {
    console.Line(NoMatchLine(console.Shown(mask)));
    return kExitSuccess;
  }
  // Every match is taken before the first is extracted: an entry of one
  // must not replace another before it is read.
  extract::RunArchives archives;
  for (const std::string& name : found.names) archives.Add(found.folder, name);
  ExitCode code = kExitSuccess;
  for (const std::string& name : found.names) {
    platform::Fault fault{};
    switch (ProcessArchive(found.folder, name, archives, console, fault)) {
      case ArchiveResult::kFatal:
        // The remaining archives are not tried, and the exit code is 1 even if an earlier archive
        // had already set 2.
        return ReportFailure(fault, console);
      case ArchiveResult::kIncomplete:
        // Kept to the end: an incomplete archive followed by a complete one still gives 2.
        code = kExitIncomplete;
        break;
      case ArchiveResult::kComplete:
        break;
    }
  }
  return code;
}

}  // namespace

ExitCode Run(const std::vector<std::string>& arguments, Console& console) {
  console.Line(BannerLine());
  if (arguments.empty()) {
    console.Line(UsageLine());
    return kExitSuccess;
  }
  // Memory can also run out outside the steps that return kFatal, such as during the search; the
  // exception then ends in the same report and exit code.
  try {
    return ExtractAll(arguments[0], console);
  } catch (const std::bad_alloc&) {
    return ReportFailure({platform::FaultKind::kOutOfMemory, platform::CallSiteAddress()}, console);
  }
}

}  // namespace driver
