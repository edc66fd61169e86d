// The C interface's extracting and testing: the options, and each entry's
// record handed to the caller's callback as soon as the entry is done.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "library/c_api_boundary.h"
#include "library/c_api_handles.h"

namespace quorvane::c_api {

namespace {

quorvane_outcome OutcomeOf(EntryOutcome outcome) {
  switch (outcome) {
    case EntryOutcome::kDone:
      return QUORVANE_OUTCOME_DONE;
    case EntryOutcome::kFolder:
      return QUORVANE_OUTCOME_FOLDER;
    case EntryOutcome::kUnsafeName:
      return QUORVANE_OUTCOME_UNSAFE_NAME;
    case EntryOutcome::kDamaged:
      return QUORVANE_OUTCOME_DAMAGED;
    case EntryOutcome::kWriteError:
      return QUORVANE_OUTCOME_WRITE_ERROR;
    case EntryOutcome::kExists:
      // Leaves the switch for the return below, which also gives every path of the function a
      // value.
      break;
  }
  return QUORVANE_OUTCOME_EXISTS;
}

// Decides what the summary counts as incomplete: an unsafe name, damage or a write error. A file
// that was there already counts as done.
bool DoneInFull(EntryOutcome outcome) {
  return outcome == EntryOutcome::kDone || outcome == EntryOutcome::kFolder ||
         outcome == EntryOutcome::kExists;
}

// Runs `run` (an extract or a test) with the C caller's options and
// callback, and tells the caller how it went.
template <typename Run>
quorvane_status RunWithCallbacks(const quorvane_extract_options* c_options,
                                 quorvane_entry_callback callback, void* user,
                                 quorvane_extract_summary* summary, Run&& run) {
  // Cleared before the run, so that if `run` throws, the caller finds zeros and not old numbers.
  if (summary != nullptr) *summary = {};
  return Guarded([&] {
    // Works on a copy: on_entry is set below without changing the caller's options, which can
    // serve for further runs. NULL options mean the defaults.
    ExtractOptions options = c_options != nullptr ? c_options->options : ExtractOptions{};
    // A plain counter, raised from on_entry, so the count relies on those calls coming one at a
    // time, whatever number of threads is chosen.
    size_t incomplete = 0;
    options.on_entry = [&](const EntryReport& report) {
      // Counted before the callback is looked at, so the summary is right without a callback too,
      // and includes an entry at which the caller stops.
      if (!DoneInFull(report.outcome)) ++incomplete;
      if (callback == nullptr) return true;
      // The record lives on the stack and its strings belong to the report, so the caller must
      // copy whatever it wants to keep after the callback returns.
      quorvane_entry_record record;
      record.index = report.index;
      record.name_bytes = report.name_bytes.c_str();
      record.name_bytes_length = report.name_bytes.size();
      record.outcome = OutcomeOf(report.outcome);
      record.bytes = report.bytes;
      record.size = report.size;
      record.old_kept = report.old_kept ? 1 : 0;
      record.backup_name = report.backup_name.c_str();
      record.reason = report.reason.c_str();
      record.text = report.text.c_str();
      record.system_error = report.system_error;
      // C and C++ say it the opposite way round: 0 from the callback becomes true, to go on, as
      // when there is no callback; another value becomes false, to stop.
      return callback(user, &record) == 0;
    };
    const ExtractReport report = run(options);
    // Filled before the check for a stop, so a stopped run still tells how far it came.
    if (summary != nullptr) {
      summary->entries = report.entries.size();
      summary->incomplete = incomplete;
      summary->unmatched_patterns = report.unmatched_patterns.size();
    }
    if (c_options != nullptr && c_options->on_unmatched != nullptr) {
      // Called after the run, once for each pattern that matched nothing, also when the run was
      // stopped. The text is lent for the length of the call.
      for (const std::string& pattern : report.unmatched_patterns) {
        c_options->on_unmatched(c_options->on_unmatched_user, pattern.c_str());
      }
    }
    // Only a stop is made a failure here. If 2 of 5 entries are damaged and the run goes to its
    // end, the status is QUORVANE_OK and `incomplete` is 2, so callers must look at both.
    if (report.stopped) return Fail(QUORVANE_STOPPED, "stopped by the caller");
    return Succeed();
  });
}

}  // namespace

}  // namespace quorvane::c_api

using namespace quorvane::c_api;

extern "C" {

// The caller owns the new options and gives them back with quorvane_extract_options_free. If
// memory runs out, NULL is left in `options`.
quorvane_status quorvane_extract_options_new(quorvane_extract_options** options) {
  if (options == nullptr) return BadArgument(__func__, "options is NULL");
  *options = nullptr;
  return Guarded([&] {
    *options = new quorvane_extract_options;
    return Succeed();
  });
}

void quorvane_extract_options_free(quorvane_extract_options** options) {
  if (options == nullptr) return;
  delete *options;
  *options = nullptr;
}

// Each call adds one pattern to those already there. Growing the list may throw, hence Guarded,
// which the calls that only set a flag or a number do without.
quorvane_status quorvane_extract_options_include(quorvane_extract_options* options,
                                                 const char* pattern) {
  if (options == nullptr) return BadArgument(__func__, "options is NULL");
  if (pattern == nullptr) return BadArgument(__func__, "pattern is NULL");
  return Guarded([&] {
    options->options.include.emplace_back(pattern);
    return Succeed();
  });
}

quorvane_status quorvane_extract_options_exclude(quorvane_extract_options* options,
                                                 const char* pattern) {
  if (options == nullptr) return BadArgument(__func__, "options is NULL");
  if (pattern == nullptr) return BadArgument(__func__, "pattern is NULL");
  return Guarded([&] {
    options->options.exclude.emplace_back(pattern);
    return Succeed();
  });
}

quorvane_status quorvane_extract_options_keep(quorvane_extract_options* options, int keep) {
  if (options == nullptr) return BadArgument(__func__, "options is NULL");
  // Any value but 0 turns it on, negative ones too.
  options->options.keep_existing = keep != 0;
  return Succeed();
}

quorvane_status quorvane_extract_options_backup(quorvane_extract_options* options, int backup) {
  if (options == nullptr) return BadArgument(__func__, "options is NULL");
  options->options.backup = backup != 0;
  return Succeed();
}

quorvane_status quorvane_extract_options_threads(quorvane_extract_options* options,
                                                 unsigned threads) {
  if (options == nullptr) return BadArgument(__func__, "options is NULL");
  // Stored as given, 0 included: no range is checked here.
  options->options.threads = threads;
  return Succeed();
}

quorvane_status quorvane_extract_options_entry(quorvane_extract_options* options, size_t index) {
  if (options == nullptr) return BadArgument(__func__, "options is NULL");
  return Guarded([&] {
    // The index cannot be checked here, as the options belong to no archive yet.
    options->options.entries.push_back(index);
    return Succeed();
  });
}

quorvane_status quorvane_extract_options_on_unmatched(quorvane_extract_options* options,
                                                      quorvane_pattern_callback callback,
                                                      void* user) {
  if (options == nullptr) return BadArgument(__func__, "options is NULL");
  // A later call replaces both the callback and its `user`, and a NULL callback turns the reports
  // off. `user` is kept as a bare pointer, so what it points to must last until the last run with
  // these options is over.
  options->on_unmatched = callback;
  options->on_unmatched_user = user;
  return Succeed();
}

quorvane_status quorvane_archive_extract(const quorvane_archive* archive, const char* folder,
                                         const quorvane_extract_options* options,
                                         quorvane_entry_callback callback, void* user,
                                         quorvane_extract_summary* summary) {
  if (archive == nullptr) return BadArgument(__func__, "archive is NULL");
  // `options`, `callback` and `summary` may each be NULL; RunWithCallbacks deals with that. The
  // lambda gets the copied options with on_entry already set.
  return RunWithCallbacks(
      options, callback, user, summary, [&](const quorvane::ExtractOptions& chosen) {
        // A NULL folder becomes the empty string, since a std::string or a string view must not be
        // made from NULL. quorvane_archive_extracted_path does the same, so both calls name the
        // same folder.
        return archive->archive.Extract(folder != nullptr ? folder : "", chosen);
      });
}

quorvane_status quorvane_archive_extracted_path(const quorvane_archive* archive, size_t index,
                                                const char* folder, char** path) {
  if (path == nullptr) return BadArgument(__func__, "path is NULL");
  *path = nullptr;
  if (archive == nullptr) return BadArgument(__func__, "archive is NULL");
  return Guarded([&] {
    const std::vector<quorvane::Entry>& entries = archive->archive.entries();
    // The last valid index is one less than the count: with 3 entries, index 3 is refused. `path`
    // is NULL by then and stays so.
    if (index >= entries.size()) {
      return Fail(QUORVANE_ENTRY_NOT_FOUND, "no entry at index " + std::to_string(index) + " of " +
                                                std::to_string(entries.size()));
    }
    const std::string written =
        archive->archive.ExtractedPath(entries[index], folder != nullptr ? folder : "");
    *path = static_cast<char*>(std::malloc(written.size() + 1));
    // malloc reports a lack of memory by NULL; throwing lets Guarded turn it into
    // QUORVANE_OUT_OF_MEMORY.
    if (*path == nullptr) throw std::bad_alloc();
    // One byte more than the length takes the closing 0 along: a path of 3 bytes needs 4. An empty
    // path therefore still gives a string to free, not NULL.
    std::memcpy(*path, written.c_str(), written.size() + 1);
    return Succeed();
  });
}

// Goes the same way as extracting, with the same options, callback records and summary, but calls
// Test and takes no folder.
quorvane_status quorvane_archive_test(const quorvane_archive* archive,
                                      const quorvane_extract_options* options,
                                      quorvane_entry_callback callback, void* user,
                                      quorvane_extract_summary* summary) {
  if (archive == nullptr) return BadArgument(__func__, "archive is NULL");
  return RunWithCallbacks(
      options, callback, user, summary,
      [&](const quorvane::ExtractOptions& chosen) { return archive->archive.Test(chosen); });
}

}  // extern "C"
