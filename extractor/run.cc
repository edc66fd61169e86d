#include "extractor/run.h"

#include <algorithm>
#include <new>
#include <string_view>
#include <utility>

#include "console/entry_words.h"
#include "console/shared_texts.h"
#include "console/terminal_text.h"
#include "core/archive.h"
#include "core/entry_selection.h"
#include "core/extract_entries.h"
#include "extract/run_archives.h"
#include "extractor/archive_search.h"
#include "extractor/failure_report.h"
#include "extractor/listing.h"
#include "extractor/options.h"
#include "extractor/output_prefix.h"
#include "extractor/progress_report.h"
#include "extractor/transcript.h"
#include "platform/entry_names.h"
#include "platform/file_system.h"
#include "platform/process.h"
#include "platform/worker_thread.h"

namespace extractor {

namespace {

using console::DamagedDirectoryReason;
using console::MethodText;
using console::ProgressText;
using console::WithReason;

// What became of the archives and names of a run, for its exit code.
struct Tally {
  bool incomplete = false;  // some archive or entry not handled in full
  bool no_archive = false;  // some name found no archive, or some -i pattern no entry
};

enum class LoadResult { kLoaded, kNotArchive, kIncomplete, kFatal };

// A listing to a file or a pipe goes out in blocks of this size, not line
// by line: a million entries are a few hundred writes.
constexpr size_t kListingBufferSize = 64 * 1024;

// -p to a terminal: an entry's bytes shown as the transcript shows names,
// so that what an archive holds cannot drive the terminal.
class TerminalStdoutFilter : public extract::StdoutFilter {
 public:
  std::string Next(std::string_view piece) override { return data_.Next(piece); }
  std::string End() override { return data_.End(); }

 private:
  console::TerminalData data_;
};

class Runner {
 public:
  // `console` takes the transcript; `names` the names of a -0 listing.
  Runner(const Options& options, Console& console, Console& names)
      : options_(options),
        console_(console),
        names_(names),
        report_(console, options.quiet || options.json || options.null_names),
        selection_({options.includes, options.excludes, options.names_cp1252}),
        give_reasons_(options.mode == Mode::kTest || options.mode == Mode::kList) {}

  ExitCode Run() {
    Console& listing = options_.null_names ? names_ : console_;
    if (options_.mode == Mode::kList && !listing.IsTerminal()) {
      listing.SetBufferSize(kListingBufferSize);
    }
    if (!options_.quiet && !options_.json && !options_.null_names) console_.Line(BannerLine());
    if (!options_.output_folder.empty() && !UseOutputFolder()) return kExitFailure;
    // Every name is searched before the first archive is extracted: an
    // entry of one archive must not replace another before it is read.
    std::vector<std::pair<std::string, FoundArchives>> searches;
    for (const std::string& name : options_.names) {
      searches.emplace_back(name, FindArchives(name));
      const FoundArchives& found = searches.back().second;
      for (const std::string& match : found.names) run_archives_.Add(found.folder, match);
    }
    if (options_.json) console_.Line("{\"archives\":[");
    for (const auto& [name, found] : searches) {
      bool archive_found = false;
      if (found.names.empty() && !options_.json) report_.Line(NoMatchLine(console_.Shown(name)));
      for (const std::string& match : found.names) {
        switch (ProcessArchive(found.folder, match)) {
          case LoadResult::kFatal:
            return ReportFailure();
          case LoadResult::kIncomplete:
            tally_.incomplete = true;
            archive_found = true;  // it may have been one: it is not "nothing found"
            break;
          case LoadResult::kLoaded:
            archive_found = true;
            break;
          case LoadResult::kNotArchive:
            break;
        }
      }
      if (!archive_found) {
        tally_.no_archive = true;
        not_found_.push_back(name);
      }
    }
    const std::vector<std::string> unmatched = selection_.UnmatchedIncludes();
    if (!unmatched.empty()) tally_.no_archive = true;
    if (options_.json) {
      EndJson(unmatched);
    } else {
      for (const std::string& pattern : unmatched) {
        report_.Line(PatternMatchedNothingLine(console_.Shown(pattern)));
      }
    }
    if (tally_.incomplete) return kExitIncomplete;
    return tally_.no_archive ? kExitNoArchive : kExitSuccess;
  }

  ExitCode ReportFailure(platform::Fault fault) {
    fault_ = fault;
    return ReportFailure();
  }

 private:
  // -C: the folder must exist; output folders are made inside it.
  bool UseOutputFolder() {
    const platform::Status folder = platform::IsFolder(options_.output_folder);
    if (!folder.ok()) {
      console_.Line(UsageErrorLine("cannot use the folder " +
                                   console_.Shown(options_.output_folder) + ". " + folder.message));
      return false;
    }
    output_root_ = options_.output_folder;
    if (platform::PathSeparators().find(output_root_.back()) == std::string::npos) {
      output_root_ += '/';
    }
    return true;
  }

  // `folder` is where the search found `name`; the output goes to the
  // working folder (or the -C folder) all the same.
  LoadResult ProcessArchive(const std::string& folder, const std::string& name) {
    core::Archive archive;
    const LoadResult loaded = Load(folder, name, archive);
    if (loaded != LoadResult::kLoaded) return loaded;
    if (options_.mode == Mode::kList) {
      if (options_.json) return ListJson(folder, name, archive);
      return options_.null_names ? ListNames(archive) : ListTable(archive);
    }
    const bool in_output_folder = output_root_.empty()
                                      ? folder.empty() || platform::SameFile(folder + name, name)
                                      : platform::SameFile(folder + name, output_root_ + name);
    return ExtractEntries(archive, output_root_ + OutputPrefix(name, in_output_folder));
  }

  LoadResult Load(const std::string& folder, const std::string& name, core::Archive& archive) {
    if (!options_.json) report_.BeginArchive(console_.Shown(name));
    const core::OpenOutcome opened = core::OpenArchive(folder + name, archive);
    switch (opened.end) {
      case core::OpenEnd::kCannotOpen:
        ArchiveRefused(folder, name, std::string(kCannotOpen) + opened.message);
        return LoadResult::kIncomplete;
      case core::OpenEnd::kNotAFile:
        ArchiveRefused(folder, name, console::kNotArchive, console::kArchiveNotAFile);
        return LoadResult::kNotArchive;
      case core::OpenEnd::kNotArchive:
        ArchiveRefused(
            folder, name, console::kNotArchive,
            console::NotArchiveReason(archive.verdict, archive.header, archive.bytes->Size()));
        return LoadResult::kNotArchive;
      case core::OpenEnd::kOpened:
        break;
    }
    if (!options_.json) report_.EndArchiveLine(MethodText(archive.header.Method), true);
    // A listing looks at each entry once: it checks the directory here and
    // reads it entry by entry as it lists, so memory does not grow with it.
    const core::DirectoryOutcome directory =
        options_.mode == Mode::kList ? core::CheckEntries(archive) : core::ReadEntries(archive);
    switch (directory.end) {
      case pak::DirectoryStatus::kRangeError:
        fault_ = {platform::FaultKind::kRangeError, directory.fault_address};
        return LoadResult::kFatal;
      case pak::DirectoryStatus::kOutOfMemory:
        fault_ = {platform::FaultKind::kOutOfMemory, directory.fault_address};
        return LoadResult::kFatal;
      case pak::DirectoryStatus::kDamaged: {
        const std::string reason = give_reasons_ ? DamagedDirectoryReason(directory.bytes) : "";
        if (options_.json) {
          JsonRecord(folder, name,
                     MethodField(archive.header) + ",\"error\":" + JsonString(kDamagedDirectory) +
                         ReasonField(reason));
        } else {
          report_.ArchiveTrouble(kDamagedDirectory + WithReason(reason));
        }
        return LoadResult::kIncomplete;
      }
      case pak::DirectoryStatus::kLoaded:
        break;
    }
    return LoadResult::kLoaded;
  }

  // An archive that is not read: `text` ("not Dolmrath PAK archive",
  // "cannot open. REASON") ends its line after a space, or is its record's
  // error in the JSON; with -t and -l, `reason` follows the text (in the
  // JSON, a field of its own).
  void ArchiveRefused(const std::string& folder, const std::string& name, const std::string& text,
                      const std::string& reason = "") {
    const std::string shown_reason = give_reasons_ ? reason : "";
    if (options_.json) {
      JsonRecord(folder, name, "\"error\":" + JsonString(text) + ReasonField(shown_reason));
    } else {
      report_.EndArchiveLine(" " + text + WithReason(shown_reason), false);
    }
  }

  // ,"reason":"..." beside an "error", or nothing for "".
  static std::string ReasonField(const std::string& reason) {
    return reason.empty() ? std::string() : ",\"reason\":" + JsonString(reason);
  }

  // Each entry's line: its progress text, then the words for how it ended.
  class EntryLines : public core::ExtractListener {
   public:
    EntryLines(Runner& runner, extract::Destination destination)
        : runner_(runner), destination_(destination) {}

    void BeginEntry(const pak::TPAKItem& item, size_t number, size_t count) override {
      runner_.report_.BeginEntry(ProgressText(static_cast<int64_t>(number),
                                              static_cast<int64_t>(count),
                                              runner_.console_.Shown(item.Name)));
    }

    bool EndEntry(const core::EntryRecord& record) override {
      const extract::EntryOutcome& outcome = record.outcome;
      // -p whose standard output failed: the run stops at once, and the
      // closing line alone says why.
      if (outcome.Is(extract::EntryEnd::kWriteError) &&
          destination_ == extract::Destination::kStdout) {
        throw console::OutputFailedError{outcome.message, outcome.error_number};
      }
      runner_.report_.EndEntry(Words(outcome, record.item.Size), core::WentThrough(outcome));
      return true;
    }

   private:
    std::string Words(const extract::EntryOutcome& outcome, uint64_t size) const {
      if (destination_ == extract::Destination::kNowhere) {
        return console::TestEntryWords(outcome, size);
      }
      const bool backed_up = outcome.Is(extract::EntryEnd::kDoneBackedUp);
      return console::EntryWords(outcome, size,
                                 backed_up ? runner_.console_.Shown(outcome.message) : "");
    }

    Runner& runner_;
    const extract::Destination destination_;
  };

  LoadResult ExtractEntries(core::Archive& archive, const std::string& prefix) {
    core::ExtractSettings settings;
    settings.destination = options_.mode == Mode::kToStdout ? extract::Destination::kStdout
                           : options_.mode == Mode::kTest   ? extract::Destination::kNowhere
                                                            : extract::Destination::kFiles;
    settings.prefix = prefix;
    settings.keep_existing = options_.keep_existing;
    settings.back_up_old = options_.back_up_old;
    settings.workers = platform::WorkerThreadCount();
    // On a terminal each entry's progress shows before its file is made.
    settings.make_ahead = !platform::StdoutIsTerminal();
    settings.archives = &run_archives_;
    TerminalStdoutFilter terminal_filter;
    if (settings.destination == extract::Destination::kStdout && platform::StdoutIsTerminal()) {
      settings.stdout_filter = &terminal_filter;
    }
    EntryLines lines(*this, settings.destination);
    const core::ExtractOutcome run =
        core::ExtractEntries(*archive.bytes, archive.header.Method, std::move(archive.entries),
                             selection_, settings, lines);
    switch (run.end) {
      case core::ExtractEnd::kDone:
        return LoadResult::kLoaded;
      case core::ExtractEnd::kIncomplete:
      case core::ExtractEnd::kStopped:  // the lines never stop a run
        return LoadResult::kIncomplete;
      case core::ExtractEnd::kOutOfMemory:
        break;
    }
    fault_ = {platform::FaultKind::kOutOfMemory, run.fault_address};
    return LoadResult::kFatal;
  }

  LoadResult ListTable(core::Archive& archive) {
    console_.Line(ListingHead());
    console_.Line(ListingRule());
    uint64_t size = 0;
    uint64_t packed = 0;
    uint64_t entries = 0;
    const core::DirectoryOutcome listed_entries =
        core::ListEntries(archive, selection_, [&](const pak::TPAKItem& item) {
          // The name written in pieces: a long one costs no copies.
          console_.Write(ListingColumns(item));
          console_.WriteShown(item.Name);
          console_.EndLine();
          size += item.Size;
          packed += item.PackedSize;
          ++entries;
        });
    const LoadResult listed = Listed(listed_entries);
    if (listed == LoadResult::kFatal) return listed;
    console_.Line(ListingRule());
    console_.Line(ListingTotal(size, packed, entries));
    if (listed != LoadResult::kLoaded) report_.ArchiveTrouble(kDamagedDirectory);
    return listed;
  }

  // -0: each name taken, up to its first 0 byte (all a system sees of it),
  // and a 0 byte after it; a damaged directory's line goes to the transcript.
  LoadResult ListNames(core::Archive& archive) {
    const core::DirectoryOutcome listed_entries =
        core::ListEntries(archive, selection_, [&](const pak::TPAKItem& item) {
          const std::string_view name(item.Name.data(),
                                      std::min(item.Name.size(), item.Name.find('\0')));
          names_.WriteShown(name);
          names_.Write(std::string_view("\0", 1));
          names_.FlushIfTerminal();
        });
    const LoadResult listed = Listed(listed_entries);
    if (listed == LoadResult::kIncomplete) report_.ArchiveTrouble(kDamagedDirectory);
    return listed;
  }

  // The archive's record, written entry by entry.
  LoadResult ListJson(const std::string& folder, const std::string& name, core::Archive& archive) {
    console_.Write(JsonRecordHead(folder, name) + MethodField(archive.header) + ",\"entries\":[");
    bool first = true;
    const core::DirectoryOutcome listed_entries =
        core::ListEntries(archive, selection_, [&](const pak::TPAKItem& item) {
          console_.Write(first ? "" : ",");
          console_.Write(console_.LineEnd());
          WriteJsonEntry(item, item.Name,
                         [this](std::string_view piece) { console_.Write(piece); });
          console_.FlushIfTerminal();
          first = false;
        });
    const LoadResult listed = Listed(listed_entries);
    if (listed == LoadResult::kFatal) return listed;
    console_.Write("]");
    if (listed != LoadResult::kLoaded)
      console_.Write(",\"error\":" + JsonString(kDamagedDirectory));
    console_.Line("}");
    return listed;
  }

  // What became of a listing of a directory found sound before: a failure
  // now means the file changed since, or a name could not be had.
  LoadResult Listed(const core::DirectoryOutcome& listed) {
    switch (listed.end) {
      case pak::DirectoryStatus::kLoaded:
        return LoadResult::kLoaded;
      case pak::DirectoryStatus::kDamaged:
        return LoadResult::kIncomplete;
      case pak::DirectoryStatus::kRangeError:
        fault_ = {platform::FaultKind::kRangeError, listed.fault_address};
        return LoadResult::kFatal;
      case pak::DirectoryStatus::kOutOfMemory:
        break;
    }
    fault_ = {platform::FaultKind::kOutOfMemory, listed.fault_address};
    return LoadResult::kFatal;
  }

  static std::string MethodField(const pak::TPAKHeader& header) {
    return std::string("\"method\":\"") + console::MethodName(header.Method) + "\"";
  }

  // One archive's record in the document's "archives" list.
  void JsonRecord(const std::string& folder, const std::string& name, const std::string& fields) {
    console_.Line(JsonRecordHead(folder, name) + fields + "}");
  }

  // A record up to its archive's fields and the comma after them.
  std::string JsonRecordHead(const std::string& folder, const std::string& name) {
    return (json_records_++ == 0 ? "{" : ",{") + JsonBytesFields("archive", name) + "," +
           JsonBytesFields("path", folder + name) + ",";
  }

  // The document's end: the names that found no archive, and with -i the
  // patterns that matched no entry.
  void EndJson(const std::vector<std::string>& unmatched) {
    std::string end = "],\"not_found\":" + JsonStrings(not_found_);
    if (!options_.includes.empty()) end += ",\"unmatched_patterns\":" + JsonStrings(unmatched);
    console_.Line(end + "}");
  }

  static std::string JsonStrings(const std::vector<std::string>& texts) {
    std::string list = "[";
    for (size_t i = 0; i < texts.size(); ++i) list += (i == 0 ? "" : ",") + JsonString(texts[i]);
    return list + "]";
  }

  ExitCode ReportFailure() {
    console_.Flush();
    console_.Write(FailureReport(fault_.kind, platform::ModuleFileName(),
                                 platform::ModuleRelativeAddress(fault_.address)));
    console_.Flush();
    return kExitFailure;
  }

  const Options& options_;
  Console& console_;
  Console& names_;
  ProgressReport report_;
  core::EntrySelection selection_;
  const bool give_reasons_;  // -t and -l say why an archive is not read
  std::string output_root_;  // "" or the -C folder with a separator at its end
  extract::RunArchives run_archives_;
  Tally tally_;
  std::vector<std::string> not_found_;
  size_t json_records_ = 0;
  platform::Fault fault_{};
};

ExitCode RunWithOptions(const std::vector<std::string>& arguments, Console& output,
                        Console& errors) {
  const Options options = ParseOptions(arguments);
  switch (options.action) {
    case Action::kUsage:
      output.Line(BannerLine());
      output.Line(UsageLine());
      return kExitSuccess;
    case Action::kHelp:
      output.Write(HelpText());
      return kExitSuccess;
    case Action::kVersion:
      output.Line(VersionLine());
      return kExitSuccess;
    case Action::kUsageError:
      output.Line(UsageErrorLine(output.Shown(options.error)));
      output.Write(HelpText());
      return kExitFailure;
    case Action::kRun:
      break;
  }
  // The transcript of an extraction keeps CR LF, its own; every other
  // output is for pipelines and ends lines as this system's text does.
  if (options.mode != Mode::kExtract) {
    output.UseSystemLineEnd();
    errors.UseSystemLineEnd();
    // Standard output is what was asked for: not there at all, it fails
    // as a write would. An extraction's transcript, not its product, goes
    // to nothing then.
    const platform::Status open = platform::StdoutOpenAtStart();
    if (!open.ok()) throw console::OutputFailedError{open.message, open.error_number};
  }
  // Standard output carries the entries' bytes, or the names of a -0
  // listing: then the transcript goes to standard error.
  Console& console = options.mode == Mode::kToStdout || options.null_names ? errors : output;
  Runner runner(options, console, output);
  try {
    return runner.Run();
  } catch (const std::bad_alloc&) {
    return runner.ReportFailure({platform::FaultKind::kOutOfMemory, platform::CallSiteAddress()});
  }
}

}  // namespace

ExitCode Run(const std::vector<std::string>& arguments, Console& output, Console& errors) {
  try {
    const ExitCode code = RunWithOptions(arguments, output, errors);
    output.Flush();
    errors.Flush();
    return code;
  } catch (const console::OutputFailedError& failed) {
    errors.UseSystemLineEnd();
    console::ReportStdoutFailed(errors, "quorvane", failed);
    return kExitIncomplete;
  }
}

}  // namespace extractor
