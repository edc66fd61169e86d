#include "extract/decode_ahead.h"

#include <algorithm>
#include <utility>

#include "extract/entry_data.h"
#include "extract/entry_path.h"
#include "extract/entry_sink.h"
#include "extract/inflate_entry.h"
#include "extract/whole_inflate.h"

namespace extract {

namespace {

constexpr size_t kStreamInputChunk = 64 * 1024;
constexpr size_t kStreamOutputChunk = 256 * 1024;

// Collects inflated bytes into a buffer of known room.
class BufferSink : public EntrySink {
 public:
  explicit BufferSink(std::vector<uint8_t>& buffer) : buffer_(buffer) {}
  bool Write(const uint8_t* data, size_t count) override {
    std::copy(data, data + count, buffer_.begin() + static_cast<std::ptrdiff_t>(used_));
    used_ += count;
    return true;
  }

 private:
  std::vector<uint8_t>& buffer_;
  size_t used_ = 0;
};

// The stored bytes of a run of entries, read at once where they lie close
// together, which they do in archives written front to back.
class RunInput {
 public:
  RunInput(pak::ByteSource& archive, uint64_t start, size_t length)
      : start_(start), bytes_(length) {
    bytes_.resize(archive.ReadAt(start, bytes_.data(), length));
  }
  // The bytes at `offset`, at most `length` of them: fewer where reading
  // failed.
  std::pair<const uint8_t*, size_t> At(uint64_t offset, size_t length) const {
    const size_t from = static_cast<size_t>(offset - start_);
    if (from >= bytes_.size()) return {bytes_.data(), 0};
    return {bytes_.data() + from, std::min(length, bytes_.size() - from)};
  }

 private:
  uint64_t start_;
  std::vector<uint8_t> bytes_;
};

}  // namespace

// One entry's inflated bytes, as they are handed over.
struct DecodeAhead::Entry {
  explicit Entry(size_t entry) : index(entry) {}
  size_t index;
  std::deque<std::vector<uint8_t>> pieces;  // each reserved at its capacity
  Ending ending;
  bool done = false;  // inflated, or given up
  bool redo = false;
};

// A run of whole entries, or one streamed entry.
struct DecodeAhead::Job {
  std::vector<Entry> entries;
  bool streamed = false;   // its bytes are handed over as they come
  size_t writer_at = 0;    // entries before it are finished by the writer
  size_t queued = 0;       // the capacity of the pieces not yet taken
  size_t held = 0;         // reserved by the worker for its own use
  uint64_t input_start = 0;  // where the run's stored bytes lie
  uint64_t input_end = 0;
  bool finished = false;   // the worker is done with it
  bool cancelled = false;  // the writer is done with it
};

// Hands streamed bytes over in pieces, each reserved before it is filled.
class DecodeAhead::PieceSink : public EntrySink {
 public:
  PieceSink(DecodeAhead& owner, Job& job) : owner_(owner), job_(job) {}
  ~PieceSink() override {
    if (reserved_ != 0) owner_.Release(reserved_);
  }

  bool Write(const uint8_t* data, size_t count) override {
    while (count != 0) {
      if (reserved_ == 0) {
        std::unique_lock<std::mutex> lock(owner_.mutex_);
        if (!owner_.Reserve(job_, owner_.limits_.piece, lock)) return false;
        reserved_ = owner_.limits_.piece;
        lock.unlock();
        piece_.reserve(reserved_);
      }
      const size_t n = std::min(count, reserved_ - piece_.size());
      piece_.insert(piece_.end(), data, data + n);
      data += n;
      count -= n;
      if (piece_.size() == reserved_ && !Hand()) return false;
    }
    return true;
  }

  // Hands over what is in the current piece; false if the writer is done
  // with the entry.
  bool Hand() {
    if (piece_.empty()) return true;
    std::lock_guard<std::mutex> lock(owner_.mutex_);
    const size_t reserved = std::exchange(reserved_, 0);
    if (job_.cancelled) {
      owner_.reserved_ -= reserved;
      owner_.workers_wake_.notify_all();
      piece_.clear();
      return false;
    }
    job_.queued += reserved;
    job_.entries.front().pieces.push_back(std::move(piece_));
    piece_ = {};
    owner_.writer_wakes_.notify_one();
    return true;
  }

 private:
  DecodeAhead& owner_;
  Job& job_;
  std::vector<uint8_t> piece_;
  size_t reserved_ = 0;  // for `piece_`, until handed over
};

DecodeAhead::DecodeAhead(pak::ByteSource& archive, const pak::TPAKDirectory& items,
                         unsigned workers, DecodeLimits limits)
    : archive_(archive), items_(items), limits_(limits), archive_size_(archive.Size()) {
  for (unsigned i = 0; i < workers; ++i) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++live_workers_;
    try {
      workers_.emplace_back(&DecodeAhead::Work, this);
    } catch (...) {
      // Fewer threads, or none: the writer inflates what is not taken.
      --live_workers_;
      break;
    }
  }
}

DecodeAhead::~DecodeAhead() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    for (const std::shared_ptr<Job>& job : window_) job->cancelled = true;
  }
  workers_wake_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

bool DecodeAhead::Wanted(size_t index) const {
  const pak::TPAKItem& item = items_[index];
  return !pak::IsFolderEntry(item) && !IsUnsafeEntryName(item.Name);
}

bool DecodeAhead::Decodes(size_t index) const { return !workers_.empty() && Wanted(index); }

size_t DecodeAhead::InputSize(const pak::TPAKItem& item) const {
  if (item.Offset >= archive_size_) return 0;
  return static_cast<size_t>(std::min<uint64_t>(item.PackedSize, archive_size_ - item.Offset));
}

bool DecodeAhead::Whole(const pak::TPAKItem& item) const {
  return item.Size <= limits_.whole_entry && InputSize(item) <= limits_.whole_entry;
}

void DecodeAhead::Work() {
  try {
    WholeInflater inflater;
    while (const std::shared_ptr<Job> job = TakeJob()) {
      try {
        if (job->streamed) {
          DecodeStreamed(*job);
        } else {
          DecodeRun(*job, inflater);
        }
      } catch (...) {
        // Out of memory, most likely: the writer does what is left itself,
        // the way it does every entry when there are no workers.
        std::lock_guard<std::mutex> lock(mutex_);
        for (Entry& entry : job->entries) entry.redo = entry.redo || !entry.done;
      }
      std::lock_guard<std::mutex> lock(mutex_);
      reserved_ -= std::exchange(job->held, 0);
      for (Entry& entry : job->entries) {
        if (!entry.redo) continue;
        for (const std::vector<uint8_t>& piece : entry.pieces) {
          job->queued -= piece.capacity();
          reserved_ -= piece.capacity();
        }
        entry.pieces.clear();
      }
      job->finished = true;
      writer_wakes_.notify_one();
      workers_wake_.notify_all();
    }
  } catch (...) {
    // No memory to take another job: the other workers, or the writer
    // itself, do the rest.
  }
  std::lock_guard<std::mutex> lock(mutex_);
  --live_workers_;
  writer_wakes_.notify_one();
}

std::shared_ptr<DecodeAhead::Job> DecodeAhead::TakeJob() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (stopping_) return nullptr;
    while (next_index_ < items_.size() && !Wanted(next_index_)) ++next_index_;
    if (next_index_ >= items_.size()) return nullptr;

    auto job = std::make_shared<Job>();
    if (!Whole(items_[next_index_])) {
      job->streamed = true;
      job->entries.emplace_back(next_index_);
    } else {
      // A run of whole entries, as many as fit; the unwanted ones among
      // them are left to the writer. Entries far apart end the run, since
      // the bytes between them would be read too.
      size_t outputs = 0;
      for (size_t i = next_index_;
           i < items_.size() && job->entries.size() < limits_.run_entries; ++i) {
        if (!Wanted(i)) continue;
        const pak::TPAKItem& item = items_[i];
        if (!Whole(item)) break;
        const uint64_t item_start = std::min<uint64_t>(item.Offset, archive_size_);
        const uint64_t item_end = item_start + InputSize(item);
        const bool first = job->entries.empty();
        const uint64_t start = first ? item_start : std::min(job->input_start, item_start);
        const uint64_t end = first ? item_end : std::max(job->input_end, item_end);
        if (!first && outputs + item.Size + (end - start) > limits_.run) break;
        job->entries.emplace_back(i);
        outputs += item.Size;
        job->input_start = start;
        job->input_end = end;
      }
      job->held = outputs + static_cast<size_t>(job->input_end - job->input_start);
    }
    if (reserved_ == 0 || reserved_ + job->held <= limits_.budget) {
      window_.push_back(job);
      next_index_ = job->entries.back().index + 1;
      reserved_ += job->held;
      return job;
    }
    workers_wake_.wait(lock);
  }
}

void DecodeAhead::DecodeRun(Job& job, WholeInflater& inflater) {
  const RunInput input(archive_, job.input_start,
                       static_cast<size_t>(job.input_end - job.input_start));
  size_t kept = 0;
  for (Entry& entry : job.entries) {
    const pak::TPAKItem& item = items_[entry.index];
    const auto [data, length] =
        input.At(std::min<uint64_t>(item.Offset, archive_size_), InputSize(item));
    std::vector<uint8_t> output(item.Size);
    size_t produced = 0;
    if (inflater.Inflate(data, length, output.data(), output.size(), produced)) {
      entry.ending = {true, produced};
    } else {
      // Not a clean end: the streaming inflater decides what the entry gives.
      pak::MemoryByteSource source(std::vector<uint8_t>(data, data + length));
      EntryData stored(source, 0, length);
      BufferSink sink(output);
      std::vector<uint8_t> input_buffer(kStreamInputChunk);
      std::vector<uint8_t> output_buffer(kStreamOutputChunk);
      const InflateOutcome streamed =
          InflateEntry(stored, item.Size, sink, input_buffer, output_buffer);
      entry.redo = streamed.out_of_memory;
      entry.ending = {streamed.stream_end, streamed.produced};
    }
    if (!entry.redo) {
      output.resize(static_cast<size_t>(entry.ending.produced));
      kept += output.capacity();
      entry.pieces.push_back(std::move(output));
    }
    entry.done = true;
  }
  // The inflated bytes keep their reservation until the writer takes them.
  std::lock_guard<std::mutex> lock(mutex_);
  job.held -= kept;
  job.queued += kept;
}

void DecodeAhead::DecodeStreamed(Job& job) {
  Entry& entry = job.entries.front();
  const pak::TPAKItem& item = items_[entry.index];
  EntryData stored(archive_, item.Offset, item.PackedSize);
  std::vector<uint8_t> input_buffer(kStreamInputChunk);
  std::vector<uint8_t> output_buffer(kStreamOutputChunk);
  PieceSink sink(*this, job);
  const InflateOutcome streamed =
      InflateEntry(stored, item.Size, sink, input_buffer, output_buffer);
  const bool handed = !streamed.sink_failed && sink.Hand();
  std::lock_guard<std::mutex> lock(mutex_);
  entry.done = true;
  if (!handed) return;  // the writer is done with it
  entry.redo = streamed.out_of_memory;
  entry.ending = {streamed.stream_end, streamed.produced};
}

bool DecodeAhead::Reserve(Job& job, size_t count, std::unique_lock<std::mutex>& lock) {
  for (;;) {
    if (job.cancelled || stopping_) return false;
    const bool writer_waits_on_it = !window_.empty() && window_.front().get() == &job;
    if (reserved_ + count <= limits_.budget ||
        (writer_waits_on_it && job.queued + count <= limits_.head_queue)) {
      reserved_ += count;
      return true;
    }
    workers_wake_.wait(lock);
  }
}

void DecodeAhead::Release(size_t count) {
  std::lock_guard<std::mutex> lock(mutex_);
  reserved_ -= count;
  workers_wake_.notify_all();
}

DecodeAhead::Entry* DecodeAhead::EntryFor(size_t index, std::unique_lock<std::mutex>& lock) {
  // Entries are taken in directory order and finished by the writer in the
  // same order, so the writer's entry is the first unfinished one of the
  // first job as soon as a worker has taken it.
  writer_wakes_.wait(lock, [&] { return !window_.empty() || live_workers_ == 0; });
  if (window_.empty()) return nullptr;
  Job& job = *window_.front();
  // A run is the worker's alone until it is finished.
  writer_wakes_.wait(lock, [&] { return job.finished || job.streamed; });
  if (job.writer_at >= job.entries.size() || job.entries[job.writer_at].index != index) {
    return nullptr;
  }
  return &job.entries[job.writer_at];
}

DecodeAhead::Take DecodeAhead::Next(size_t index, std::vector<uint8_t>& piece) {
  std::unique_lock<std::mutex> lock(mutex_);
  Entry* entry = EntryFor(index, lock);
  if (entry == nullptr) return Take::kRedo;
  Job& job = *window_.front();
  writer_wakes_.wait(lock, [&] { return !entry->pieces.empty() || job.finished; });
  if (!entry->pieces.empty()) {
    piece = std::move(entry->pieces.front());
    entry->pieces.pop_front();
    job.queued -= piece.capacity();
    reserved_ -= piece.capacity();
    if (job.streamed) workers_wake_.notify_all();
    return Take::kPiece;
  }
  return entry->redo ? Take::kRedo : Take::kEnd;
}

DecodeAhead::Ending DecodeAhead::Ended(size_t index) {
  std::unique_lock<std::mutex> lock(mutex_);
  const Entry* entry = EntryFor(index, lock);
  return entry != nullptr ? entry->ending : Ending{};
}

void DecodeAhead::Finish(size_t index) {
  std::unique_lock<std::mutex> lock(mutex_);
  Entry* entry = EntryFor(index, lock);
  if (entry == nullptr) return;
  Job& job = *window_.front();
  for (const std::vector<uint8_t>& piece : entry->pieces) {
    job.queued -= piece.capacity();
    reserved_ -= piece.capacity();
  }
  entry->pieces.clear();
  if (++job.writer_at < job.entries.size()) return;
  job.cancelled = true;
  window_.pop_front();
  workers_wake_.notify_all();
}

}  // namespace extract
