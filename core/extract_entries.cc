#include "core/extract_entries.h"

#include <utility>
#include <vector>

namespace core {

namespace {

extract::ExtractSettings ExtractorSettings(const ExtractSettings& settings) {
  extract::ExtractSettings extractor;
  extractor.destination = settings.destination;
  extractor.keep_existing = settings.keep_existing;
  extractor.back_up_old = settings.back_up_old;
  extractor.archives = settings.archives;
  extractor.stdout_filter = settings.stdout_filter;
  extractor.make_ahead = settings.make_ahead;
  return extractor;
}

}  // namespace

bool WentThrough(const extract::EntryOutcome& outcome) {
  using extract::EntryEnd;
  return outcome.Is(EntryEnd::kDone) || outcome.Is(EntryEnd::kDoneBackedUp) ||
         outcome.Is(EntryEnd::kFolder) || outcome.Is(EntryEnd::kExists);
}

ExtractOutcome ExtractEntries(pak::ByteSource& archive, uint8_t method, pak::TPAKDirectory items,
                              EntrySelection& selection, const ExtractSettings& settings,
                              ExtractListener& listener) {
  // The entries taken are moved to the front, each with its place.
  std::vector<size_t> indexes;
  size_t taken = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    if (!selection.Take(items[i])) continue;
    if (taken != i) items[taken] = std::move(items[i]);
    indexes.push_back(i);
    ++taken;
  }
  items.resize(taken);
  extract::ArchiveExtractor extractor(archive, method, items, settings.prefix, settings.workers, {},
                                      ExtractorSettings(settings));
  ExtractOutcome run{ExtractEnd::kDone};
  for (size_t j = 0; j < taken; ++j) {
    const pak::TPAKItem& item = items[j];
    listener.BeginEntry(item, j + 1, taken);
    const extract::EntryOutcome outcome = extractor.ExtractEntry(j);
    if (outcome.Is(extract::EntryEnd::kOutOfMemory)) {
      run.end = ExtractEnd::kOutOfMemory;
      run.fault_address = outcome.fault_address;
      return run;
    }
    if (!WentThrough(outcome)) run.end = ExtractEnd::kIncomplete;
    if (!listener.EndEntry({indexes[j], j + 1, taken, item, outcome})) {
      run.end = ExtractEnd::kStopped;
      return run;
    }
  }
  return run;
}

}  // namespace core
