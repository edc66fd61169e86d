// Extracting or testing the entries of an archive whose directory is
// read: the entries the selection takes, in directory order, each reported
// to a listener as a record of how it ended.
#ifndef QUORVANE_CORE_EXTRACT_ENTRIES_H_
#define QUORVANE_CORE_EXTRACT_ENTRIES_H_

#include <cstddef>
#include <string>

#include "core/entry_selection.h"
#include "extract/archive_extractor.h"
#include "extract/run_archives.h"
#include "extract/stdout_filter.h"
#include "pak/byte_source.h"
#include "pak/pak_types.h"
#include "platform/outcome.h"

namespace core {

struct ExtractSettings {
  extract::Destination destination = extract::Destination::kFiles;
  // Where the entries go: each name follows it ("" or ending in a separator).
  std::string prefix;
  bool keep_existing = false;  // anything at an entry's place stays
  bool back_up_old = false;    // a differing file at an entry's place is renamed first
  unsigned workers = 0;        // threads inflating ahead, and making files ahead
  // Files may be made ahead of their entries' turn (see
  // extract::ArchiveExtractor): for a listener that shows no entry's
  // progress while its file is made (no terminal watches), and never stops
  // the run early.
  bool make_ahead = false;
  // Files no entry may replace: the archives of the run.
  const extract::RunArchives* archives = nullptr;
  // For kStdout: what the bytes become before they are written.
  extract::StdoutFilter* stdout_filter = nullptr;
};

// What became of one entry.
struct EntryRecord {
  size_t index;                          // its place in the archive's directory
  size_t number;                         // its place among the entries taken, from 1
  size_t count;                          // the entries taken
  const pak::TPAKItem& item;             // its size, its name as this system names files
  const extract::EntryOutcome& outcome;  // its end state, bytes, and reason or backup name
};

class ExtractListener {
 public:
  virtual ~ExtractListener() = default;
  // Before entry `number` of `count` (named as the system names files).
  virtual void BeginEntry(const pak::TPAKItem& item, size_t number, size_t count) = 0;
  // After it; false stops the run there.
  virtual bool EndEntry(const EntryRecord& record) = 0;
};

// How the run over an archive's entries ended.
enum class ExtractEnd {
  kDone,         // every entry taken went through
  kIncomplete,   // some entry did not
  kOutOfMemory,  // memory ran out (`fault_address` says where): nothing after it was tried
  kStopped,      // the listener asked to stop
};
using ExtractOutcome = platform::Outcome<ExtractEnd>;

// Whether an entry went through: done, a folder, or a file kept as asked.
bool WentThrough(const extract::EntryOutcome& outcome);

// Takes the entries of `items` that `selection` takes and extracts (or,
// with Destination::kNowhere, tests) them one by one. A std::bad_alloc
// outside the entries' data goes to the caller, where its run began.
ExtractOutcome ExtractEntries(pak::ByteSource& archive, uint8_t method, pak::TPAKDirectory items,
                              EntrySelection& selection, const ExtractSettings& settings,
                              ExtractListener& listener);

}  // namespace core

#endif  // QUORVANE_CORE_EXTRACT_ENTRIES_H_
