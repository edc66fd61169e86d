// Extracting and testing an open archive's entries, with the extractor's
// own code, rules and words.
#include <new>

#include "core/entry_selection.h"
#include "extract/archive_extractor.h"
#include "extract/run_archives.h"
#include "extractor/transcript.h"
#include "library/archive_state.h"
#include "platform/entry_names.h"
#include "platform/process.h"
#include "platform/worker_thread.h"
#include "quorvane/archive.h"

namespace quorvane {

namespace {

EntryOutcome OutcomeOf(extract::EntryOutcomeKind kind) {
  using extract::EntryOutcomeKind;
  switch (kind) {
    case EntryOutcomeKind::kDone:
      return EntryOutcome::kDone;
    case EntryOutcomeKind::kFolder:
      return EntryOutcome::kFolder;
    case EntryOutcomeKind::kUnsafePath:
      return EntryOutcome::kUnsafeName;
    case EntryOutcomeKind::kDamaged:
      return EntryOutcome::kDamaged;
    case EntryOutcomeKind::kWriteError:
      return EntryOutcome::kWriteError;
    case EntryOutcomeKind::kExists:
    case EntryOutcomeKind::kFatal:
      break;
  }
  return EntryOutcome::kExists;
}

// The entries the patterns take, named as this system names files, each
// with its place in the directory.
struct TakenEntries {
  pak::TPAKDirectory items;
  std::vector<size_t> indexes;
  std::vector<std::string> unmatched_patterns;
};

TakenEntries Take(const Archive::State& state, const ExtractOptions& options) {
  core::EntrySelection selection(
      {options.include, options.exclude, state.names == NameRule::kCodePage1252});
  TakenEntries taken;
  for (size_t i = 0; i < state.items.size(); ++i) {
    pak::TPAKItem item = state.items[i];
    if (!selection.Take(item)) continue;
    taken.items.push_back(std::move(item));
    taken.indexes.push_back(i);
  }
  taken.unmatched_patterns = selection.UnmatchedIncludes();
  return taken;
}

// `folder` is "" when testing.
ExtractReport Run(const Archive::State& state, const std::string& folder,
                  const ExtractOptions& options, extract::Destination destination) {
  const TakenEntries taken = Take(state, options);
  extract::RunArchives run_archives;
  if (!state.path.empty()) run_archives.Add("", state.path);
  extract::ExtractSettings settings;
  settings.destination = destination;
  settings.keep_existing = options.keep_existing;
  settings.back_up_old = options.backup;
  settings.archives = &run_archives;
  std::string prefix = folder;
  if (!prefix.empty() && platform::PathSeparators().find(prefix.back()) == std::string::npos) {
    prefix += '/';
  }
  const unsigned workers = options.threads != 0 ? options.threads : platform::WorkerThreadCount();
  ExtractReport report;
  report.unmatched_patterns = taken.unmatched_patterns;
  try {
    extract::ArchiveExtractor extractor(*state.bytes, state.method, taken.items, prefix, workers,
                                        {}, settings);
    for (size_t j = 0; j < taken.items.size(); ++j) {
      const pak::TPAKItem& item = taken.items[j];
      const extract::EntryOutcome outcome = extractor.ExtractEntry(j);
      if (outcome.kind == extract::EntryOutcomeKind::kFatal) throw std::bad_alloc();
      EntryReport entry;
      entry.index = taken.indexes[j];
      entry.name_bytes = state.items[entry.index].Name;
      entry.outcome = OutcomeOf(outcome.kind);
      entry.bytes = outcome.written;
      entry.size = item.Size;
      entry.old_kept = outcome.old_kept;
      entry.reason = outcome.reason;
      entry.backup_name = outcome.backup_name;
      entry.text = destination == extract::Destination::kNowhere
                       ? extractor::TestOutcomeText(outcome, item.Size)
                       : extractor::OutcomeText(outcome, item.Size, outcome.backup_name);
      report.entries.push_back(std::move(entry));
    }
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
  // An empty folder is the working folder, as "./".
  return Run(*state_, folder.empty() ? "./" : folder, options, extract::Destination::kFiles);
}

ExtractReport Archive::Test(const ExtractOptions& options) const {
  return Run(*state_, "", options, extract::Destination::kNowhere);
}

}  // namespace quorvane
