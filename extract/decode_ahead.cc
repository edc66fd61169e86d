#include "extract/decode_ahead.h"

#include <new>
#include <system_error>

#include "extract/decode_worker.h"
#include "platform/worker_thread.h"

namespace extract {

DecodeAhead::DecodeAhead(pak::ByteSource& archive, const pak::TPAKDirectory& items,
                         unsigned workers, DecodeLimits limits)
    : jobs_(items, archive.Size(), limits) {
  try {
    workers_.reserve(workers);
  } catch (const std::bad_alloc&) {
    return;  // no workers: the writer reads every entry itself
  }
  for (unsigned i = 0; i < workers; ++i) {
    jobs_.WorkerStarts();
    try {
      workers_.push_back(
          platform::StartWorkerThread([this, &archive] { DecodeUntilDone(jobs_, archive); }));
    } catch (const std::system_error&) {
      // Fewer threads, or none: the writer reads what is not taken.
      jobs_.WorkerLeaves();
      break;
    } catch (const std::bad_alloc&) {
      jobs_.WorkerLeaves();
      break;
    }
  }
}

DecodeAhead::~DecodeAhead() {
  jobs_.Stop();
  for (std::thread& worker : workers_) worker.join();
}

}  // namespace extract
