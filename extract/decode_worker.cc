#include "extract/decode_worker.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "codec/extract_buffers.h"
#include "codec/fast_inflate.h"
#include "codec/whole_inflate.h"
#include "codec/worker_inflate.h"

namespace extract {

namespace {

using Job = DecodeJobs::Job;

// Hands streamed bytes over in pieces, each charged before it is filled.
class PieceSink : public codec::RestartableSink {
 public:
  PieceSink(DecodeJobs& jobs, Job& job) : jobs_(jobs), job_(job) {}
  ~PieceSink() override {
    if (piece_.owned.capacity() != 0) jobs_.GiveBackPiece(job_, piece_);
  }
  PieceSink(const PieceSink&) = delete;
  PieceSink& operator=(const PieceSink&) = delete;

  bool Write(const uint8_t* data, size_t count) override {
    const size_t capacity = jobs_.piece_size();
    while (count != 0) {
      if (piece_.owned.capacity() == 0 && !jobs_.TakePiece(job_, piece_)) return false;
      const size_t n = std::min(count, capacity - piece_.size);
      std::memcpy(piece_.owned.data() + piece_.size, data, n);
      piece_.size += n;
      data += n;
      count -= n;
      if (piece_.size == capacity && !Hand()) return false;
    }
    return true;
  }

  // Hands over what is in the current piece; false if the writer is done
  // with the entry (the destructor gives the piece back).
  bool Hand() {
    if (piece_.owned.capacity() == 0) return true;
    if (!jobs_.HandPiece(job_, piece_)) return false;
    handed_any_ = true;
    return true;
  }

  // Begins the entry again, unless bytes have gone to the writer, past
  // taking back.
  bool Restart() override {
    if (handed_any_) return false;
    piece_.size = 0;
    return true;
  }

 private:
  DecodeJobs& jobs_;
  Job& job_;
  DecodedPiece piece_;
  bool handed_any_ = false;
};

// However a worker leaves a job (done, stopped, out of memory), the job is
// ended: what is left of it is the writer's to redo, and the writer, which
// may be waiting on it, is told.
class JobEnd {
 public:
  JobEnd(DecodeJobs& jobs, Job& job) : jobs_(jobs), job_(job) {}
  ~JobEnd() { jobs_.EndJob(job_); }
  JobEnd(const JobEnd&) = delete;
  JobEnd& operator=(const JobEnd&) = delete;

 private:
  DecodeJobs& jobs_;
  Job& job_;
};

// The worker's own inflaters, and what it reads from.
class Worker {
 public:
  Worker(DecodeJobs& jobs, pak::ByteSource& archive) : jobs_(jobs), archive_(archive) {}

  // Both false when memory ran out and the rest of the job is left to the
  // writer.
  bool Decode(Job& job) { return job.streamed ? DecodeStreamed(job) : DecodeRun(job); }

 private:
  bool DecodeRun(Job& job);
  bool DecodeStreamed(Job& job);

  DecodeJobs& jobs_;
  pak::ByteSource& archive_;
  codec::WholeInflater inflater_;
  codec::StreamInflater stream_inflater_;
};

bool Worker::DecodeRun(Job& job) {
  // The run is the worker's alone until it is finished: no lock needed for
  // what is written into it.
  const uint64_t archive_size = jobs_.archive_size();
  const size_t input_size = static_cast<size_t>(job.input_end - job.input_start);
  job.input = jobs_.TakeBuffer(input_size);
  job.output = jobs_.TakeBuffer(job.output_size);
  const size_t got =
      input_size != 0 ? archive_.ReadAt(job.input_start, job.input.data(), input_size) : 0;
  size_t at = 0;
  for (DecodeJobs::Entry& entry : job.entries) {
    const pak::TPAKItem& item = jobs_.items()[entry.index];
    const size_t from =
        static_cast<size_t>(std::min<uint64_t>(item.Offset, archive_size) - job.input_start);
    const uint8_t* stored = job.input.data() + std::min(from, got);
    const size_t length =
        from < got ? static_cast<size_t>(std::min<uint64_t>(item.PackedSize, got - from)) : 0;
    const codec::InflateOutcome inflated =
        codec::InflateHeld(inflater_, stored, length, job.output.data() + at, item.Size).inflated;
    if (inflated.Is(codec::InflateEnd::kOutOfMemory)) return false;
    entry.ending = {inflated.Is(codec::InflateEnd::kCleanEnd), inflated.bytes};
    entry.offset = at;
    entry.done = true;
    at += item.Size;
  }
  return true;
}

bool Worker::DecodeStreamed(Job& job) {
  const pak::TPAKItem& item = jobs_.items()[job.entries.front().index];
  codec::ExtractBuffers buffers;
  PieceSink sink(jobs_, job);
  const codec::WorkerInflate streamed =
      codec::InflateStreamed(stream_inflater_, archive_, item.Offset, item.PackedSize, item.Size,
                             sink, buffers.input, buffers.output);
  // Given up after bytes went to the writer: it begins the entry again
  // from nothing, and inflates it itself (see DecodeJobs::EndJob).
  const codec::InflateOutcome& inflated = streamed.inflated;
  if (inflated.Is(codec::InflateEnd::kGaveUp)) return true;
  if (inflated.Is(codec::InflateEnd::kOutOfMemory)) return false;
  // The writer is done with it.
  if (inflated.Is(codec::InflateEnd::kSinkFailed) || !sink.Hand()) return true;
  jobs_.EndStreamed(job, {inflated.Is(codec::InflateEnd::kCleanEnd), inflated.bytes});
  return true;
}

}  // namespace

void DecodeUntilDone(DecodeJobs& jobs, pak::ByteSource& archive) noexcept {
  try {
    Worker worker(jobs, archive);
    while (const std::shared_ptr<Job> job = jobs.TakeJob()) {
      const JobEnd end(jobs, *job);
      if (!worker.Decode(*job)) break;
    }
  } catch (const std::bad_alloc&) {
    // Out of memory. The job in hand is the writer's to redo (see JobEnd);
    // the rest, and the memory, are left to the other workers and the
    // writer, the way every entry is when no worker is left. Anything else
    // is a fault of the program, which ends it here (this is noexcept).
  }
  jobs.WorkerLeaves();
}

}  // namespace extract
