// The loop of one decode-ahead worker thread: it takes jobs (see
// decode_jobs.h) until none is left or it is time to stop, reads their
// stored bytes and inflates them: a run of small entries whole, entry by
// entry, into the run's own buffer; a big entry streamed, handed over in
// pieces as they come. It only reads the archive; the writer makes the
// files.
#ifndef QUORVANE_EXTRACT_DECODE_WORKER_H_
#define QUORVANE_EXTRACT_DECODE_WORKER_H_

#include "extract/decode_jobs.h"
#include "pak/byte_source.h"

namespace extract {

// Runs on a worker thread until `jobs` has no more for it. Out of memory,
// it gives the job in hand up to the writer and leaves the rest to the
// other workers and the writer.
void DecodeUntilDone(DecodeJobs& jobs, pak::ByteSource& archive) noexcept;

}  // namespace extract

#endif  // QUORVANE_EXTRACT_DECODE_WORKER_H_
