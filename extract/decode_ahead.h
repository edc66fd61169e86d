// Inflates the entries of a compressed archive on worker threads, ahead of
// the thread that writes the files, so that inflating the next entries
// overlaps writing this one. (Stored entries need no such help: copying
// them is no more work than writing them.) Workers only read the archive
// and inflate into memory; every file is still made, written and reported by the
// writer, entry by entry in directory order. What is held in memory stays
// within a fixed budget whatever sizes and counts the entries declare.
//
// Entries small enough are taken in runs: their stored bytes are read
// together where they lie together, and each is inflated whole by the
// fast one-call inflater, or, when that does not report a clean end, by
// zlib's streaming one, which decides what a damaged entry gives. Bigger
// entries are streamed by the fast streaming inflater and handed over in
// pieces as they come; where it gives up, zlib decides again: in the
// worker while nothing was handed over yet, else in the writer, from the
// entry's start.
#ifndef QUORVANE_EXTRACT_DECODE_AHEAD_H_
#define QUORVANE_EXTRACT_DECODE_AHEAD_H_

#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include "extract/decode_jobs.h"
#include "extract/decode_plan.h"
#include "pak/byte_source.h"
#include "pak/pak_types.h"

namespace extract {

// Starts and stops the workers (decode_worker.h) and is the writer's way
// to their jobs (decode_jobs.h).
class DecodeAhead {
 public:
  using Take = DecodeTake;
  using Ending = DecodeEnding;

  // Starts up to `workers` threads on the entries of `items`, of a
  // compressed archive, for which Decodes is true. With no thread started,
  // Decodes is false for all.
  DecodeAhead(pak::ByteSource& archive, const pak::TPAKDirectory& items, unsigned workers,
              DecodeLimits limits = {});
  // Stops the workers; whatever they hold is dropped.
  ~DecodeAhead();
  DecodeAhead(const DecodeAhead&) = delete;
  DecodeAhead& operator=(const DecodeAhead&) = delete;

  // Whether entry `index` is inflated by the workers: see IsDecodedAhead.
  bool Decodes(size_t index) const {
    return !workers_.empty() && IsDecodedAhead(jobs_.items()[index], jobs_.limits());
  }

  // For the writer, on the entries Decodes is true for, in directory order.
  // None of them allocates, so running out of memory on the writer's path
  // is the writer's own. A worker that runs out of memory gives its job
  // up, and the writer inflates what is left of it itself, as it does every
  // entry when no worker is left.
  //
  // Waits for the next bytes of entry `index`: `size` bytes at `data`,
  // which stay there until the next call for the entry.
  Take Next(size_t index, const uint8_t*& data, size_t& size) noexcept {
    return jobs_.Next(index, data, size);
  }
  // After kEnd.
  Ending Ended(size_t index) noexcept { return jobs_.Ended(index); }
  // The writer is done with entry `index`, whether or not it took all of
  // it; the rest is dropped and its worker stopped.
  void Finish(size_t index) noexcept { jobs_.Finish(index); }

 private:
  DecodeJobs jobs_;
  std::vector<std::thread> workers_;
};

}  // namespace extract

#endif  // QUORVANE_EXTRACT_DECODE_AHEAD_H_
