// Which entries of a compressed archive the decode-ahead workers take next,
// and what taking them holds against the memory budget. Pure functions of
// the directory and the limits, so that tests can drive the planning
// without threads; the one account of what is held lives in DecodeJobs.
#ifndef QUORVANE_EXTRACT_DECODE_PLAN_H_
#define QUORVANE_EXTRACT_DECODE_PLAN_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pak/pak_types.h"

namespace extract {

// How entries are taken; the limits keep the memory held bounded.
struct DecodeLimits {
  size_t whole_entry = 4 << 20;  // larger entries (either side) are streamed
  size_t run = 2 << 20;          // the most a run of whole entries holds
  size_t run_entries = 1024;     // and the most entries in it
  size_t piece = 1 << 20;        // streamed bytes are handed over in pieces
  size_t budget = 16 << 20;      // what is held at once: bytes and bookkeeping
  size_t head_queue = 4 << 20;   // more allowed for the entry the writer waits on
  size_t spare = 8 << 20;        // buffers kept for use again
  // Entries whose size and stored size are both at most this (when not 0)
  // are inflated by the threads that make their files (make_ahead.h).
  size_t left_to_file_makers = 0;
};

// An entry held ahead costs more than its bytes: its record, and its share
// of its job's. Both are charged against the budget like bytes, and
// generously (a record takes well under 100 bytes), so that no more than
// budget / kEntryCharge entries are held at once however tiny they are:
// the writer, which makes one file at a time, is kept busy by far fewer.
constexpr size_t kEntryCharge = 1024;
constexpr size_t kJobCharge = 1024;

// A job: a run of whole entries, or one streamed entry.
struct JobPlan {
  std::vector<size_t> entries;  // in directory order; empty when none are left
  bool streamed = false;        // its bytes are handed over in pieces as they come
  uint64_t input_start = 0;     // a run's stored bytes, read at once
  uint64_t input_end = 0;
  size_t output_size = 0;  // a run's inflated bytes
  // What the job holds from when it is taken: its bookkeeping, and a run's
  // stored and inflated bytes. A streamed entry's pieces are charged as
  // they come.
  size_t charge = 0;
  size_t next = 0;  // where the plan after this one starts
};

// Whether the workers inflate `item`: a file with a safe name, not left to
// the threads that make files. The others are the writer's alone.
bool IsDecodedAhead(const pak::TPAKItem& item, const DecodeLimits& limits);

// The job of the entries from `from` on, of an archive of `archive_size`
// bytes: entries small enough (stored and inflated) are taken in runs, as
// many as fit `limits.run` and `limits.run_entries`, the first always;
// bigger ones alone, streamed.
JobPlan PlanJob(const pak::TPAKDirectory& items, uint64_t archive_size, size_t from,
                const DecodeLimits& limits);

// Whether a job that charges `charge` may be taken while `held` is charged:
// when it fits the budget, or when nothing is held, so that every entry is
// taken whatever the limits.
bool MayTake(size_t held, size_t charge, const DecodeLimits& limits);

}  // namespace extract

#endif  // QUORVANE_EXTRACT_DECODE_PLAN_H_
