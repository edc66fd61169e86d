// Extracting and testing an open archive's entries: the extractor's own
// operation, its records turned into the library's reports, with the
// transcript's words.
#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "console/entry_words.h"
#include "core/entry_selection.h"
#include "core/extract_entries.h"
#include "extract/run_archives.h"
#include "library/archive_state.h"
#include "platform/entry_names.h"
#include "platform/process.h"
#include "platform/worker_thread.h"
#include "quorvane/archive.h"
#include "text/code_page_1252.h"

namespace quorvane {

namespace {

EntryOutcome OutcomeOf(extract::EntryEnd end) {
  using extract::EntryEnd;
  switch (end) {
    case EntryEnd::kDone:
    case EntryEnd::kDoneBackedUp:
      return EntryOutcome::kDone;
    case EntryEnd::kFolder:
      return EntryOutcome::kFolder;
    case EntryEnd::kUnsafePath:
      return EntryOutcome::kUnsafeName;
    case EntryEnd::kDamaged:
    case EntryEnd::kDamagedOldKept:
      return EntryOutcome::kDamaged;
    case EntryEnd::kWriteError:
      return EntryOutcome::kWriteError;
    case EntryEnd::kExists:
    case EntryEnd::kOutOfMemory:  // ends the run: never reported
      break;
  }
  return EntryOutcome::kExists;
}

// Each entry's record as the report's entry.
class ReportEntries : public core::ExtractListener {
 public:
  // `places`: each run entry's index in the archive's directory, or empty
  // when the run goes through the whole directory.
  ReportEntries(const Archive::State& state, bool testing, const ExtractOptions& options,
                const std::vector<size_t>& places, ExtractReport& report)
      : state_(state), testing_(testing), options_(options), places_(places), report_(report) {}

  void BeginEntry(const pak::TPAKItem&, size_t, size_t count) override {
    if (report_.entries.empty()) report_.entries.reserve(count);
  }

  bool EndEntry(const core::EntryRecord& record) override {
    using extract::EntryEnd;
    const extract::EntryOutcome& outcome = record.outcome;
    EntryReport entry;
    entry.index = places_.empty() ? record.index : places_[record.index];
    entry.name_bytes = state_.items[entry.index].Name;
    entry.outcome = OutcomeOf(outcome.end);
    entry.bytes = outcome.bytes;
    entry.size = record.item.Size;
    entry.old_kept = outcome.Is(EntryEnd::kDamagedOldKept);
    if (outcome.Is(EntryEnd::kWriteError)) {
      entry.reason = outcome.message;
      entry.system_error = outcome.error_number;
    }
    if (outcome.Is(EntryEnd::kDoneBackedUp)) entry.backup_name = outcome.message;
    entry.text = testing_ ? console::TestEntryWords(outcome, record.item.Size)
                          : console::EntryWords(outcome, record.item.Size, outcome.message);
    report_.entries.push_back(std::move(entry));
    // The caller's listener may stop the run after any entry.
    return !options_.on_entry || options_.on_entry(report_.entries.back());
  }

 private:
  const Archive::State& state_;
  const bool testing_;
  const ExtractOptions& options_;
  const std::vector<size_t>& places_;
  ExtractReport& report_;
};

// The entries chosen by index, in directory order, and their places.
pak::TPAKDirectory ChosenItems(const Archive::State& state, std::vector<size_t> chosen,
                               std::vector<size_t>& places) {
  std::sort(chosen.begin(), chosen.end());
  chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
  pak::TPAKDirectory items;
  for (const size_t index : chosen) {
    if (index >= state.items.size()) {
      throw EntryNotFound("no entry at index " + std::to_string(index) + " of " +
                          std::to_string(state.items.size()));
    }
    items.push_back(state.items[index]);
  }
  places = std::move(chosen);
  return items;
}

// What every path below `folder` starts with ("" the working folder).
std::string PrefixOf(const std::string& folder) {
  if (folder.empty()) return "./";
  if (platform::PathSeparators().find(folder.back()) != std::string::npos) return folder;
  return folder + '/';
}

// `folder` is "" when testing.
ExtractReport Run(const Archive::State& state, const std::string& folder,
                  const ExtractOptions& options, extract::Destination destination) {
  extract::RunArchives run_archives;
  if (!state.path.empty()) run_archives.Add("", state.path);
  core::ExtractSettings settings;
  settings.destination = destination;
  settings.prefix = destination == extract::Destination::kNowhere ? "" : PrefixOf(folder);
  settings.keep_existing = options.keep_existing;
  settings.back_up_old = options.backup;
  settings.workers = options.threads != 0 ? options.threads : platform::WorkerThreadCount();
  // A caller's listener may stop the run after any entry: nothing after it
  // is made then.
  settings.make_ahead = !options.on_entry;
  settings.archives = &run_archives;
  ExtractReport report;
  try {
    core::EntrySelection selection(
        {options.include, options.exclude, state.names == NameRule::kCodePage1252});
    std::vector<size_t> places;
    ReportEntries entries(state, destination == extract::Destination::kNowhere, options, places,
                          report);
    const core::ExtractOutcome run = core::ExtractEntries(
        *state.bytes, state.method,
        options.entries.empty() ? state.items : ChosenItems(state, options.entries, places),
        selection, settings, entries);
    if (run.Is(core::ExtractEnd::kOutOfMemory)) throw std::bad_alloc();
    report.stopped = run.Is(core::ExtractEnd::kStopped);
    report.unmatched_patterns = selection.UnmatchedIncludes();
  } catch (const std::bad_alloc&) {
    throw OutOfMemory("out of memory");
  }
  return report;
}

}  // namespace

bool ExtractReport::complete() const {
  for (const EntryReport& entry : entries) {
    if (entry.outcome != EntryOutcome::kDone && entry.outcome != EntryOutcome::kFolder &&
        entry.outcome != EntryOutcome::kExists) {
      return false;
    }
  }
  return true;
}

ExtractReport Archive::Extract(const std::string& folder, const ExtractOptions& options) const {
  return Run(*state_, folder, options, extract::Destination::kFiles);
}

std::string Archive::ExtractedPath(const Entry& entry, const std::string& folder) const {
  // As the run names it: code page 1252 names as UTF-8 where file names
  // are UTF-8 (core::EntrySelection).
  const std::string& name = state_->names == NameRule::kCodePage1252 && platform::FileNamesAreUtf8()
                                ? text::Cp1252ToUtf8(state_->items.at(entry.index).Name)
                                : state_->items.at(entry.index).Name;
  return PrefixOf(folder) + platform::WrittenPath(name);
}

ExtractReport Archive::Test(const ExtractOptions& options) const {
  return Run(*state_, "", options, extract::Destination::kNowhere);
}

}  // namespace quorvane
