#include "extract/decode_ahead.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "extract/entry_data.h"
#include "extract/entry_sink.h"
#include "extract/extract_buffers.h"
#include "extract/inflate_entry.h"
#include "extract/whole_inflate.h"
#include "platform/entry_names.h"
#include "platform/worker_thread.h"

namespace extract {

namespace {

// Collects inflated bytes into memory of known room.
class MemorySink : public EntrySink {
 public:
  explicit MemorySink(uint8_t* out) : out_(out) {}
  bool Write(const uint8_t* data, size_t count) override {
    std::memcpy(out_ + used_, data, count);
    used_ += count;
    return true;
  }

 private:
  uint8_t* out_;
  size_t used_ = 0;
};

// Stored bytes already in memory, for the streaming inflater.
class MemoryView : public pak::ByteSource {
 public:
  MemoryView(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}
  uint64_t Size() const override { return size_; }
  size_t ReadAt(uint64_t position, uint8_t* out, size_t count) override {
    if (position >= size_) return 0;
    const size_t n = std::min(count, static_cast<size_t>(size_ - position));
    std::memcpy(out, bytes_ + position, n);
    return n;
  }

 private:
  const uint8_t* bytes_;
  size_t size_;
};

}  // namespace

// Inflated bytes handed over: a streamed piece owns its buffer; an entry
// of a run lies in the run's buffer.
struct DecodeAhead::Piece {
  Buffer owned;
  size_t offset = 0;
  size_t size = 0;
};

// Pieces in the order they came. Most entries have one: a vector, which
// costs nothing until used, rather than a deque, which allocates at once.
class PieceQueue {
 public:
  bool empty() const { return head_ == pieces_.size(); }
  void push_back(DecodeAhead::Piece piece) { pieces_.push_back(std::move(piece)); }
  DecodeAhead::Piece pop_front() {
    DecodeAhead::Piece piece = std::move(pieces_[head_]);
    if (++head_ == pieces_.size()) clear();
    return piece;
  }
  void clear() {
    pieces_.clear();
    head_ = 0;
  }
  std::vector<DecodeAhead::Piece>::iterator begin() {
    return pieces_.begin() + static_cast<std::ptrdiff_t>(head_);
  }
  std::vector<DecodeAhead::Piece>::iterator end() { return pieces_.end(); }

 private:
  std::vector<DecodeAhead::Piece> pieces_;
  size_t head_ = 0;
};

struct DecodeAhead::Entry {
  explicit Entry(size_t entry) : index(entry) {}
  size_t index;
  PieceQueue pieces;
  Piece current;  // the piece the writer has
  Ending ending;
  bool done = false;  // inflated, or given up
  bool redo = false;
};

// A run of whole entries, or one streamed entry.
struct DecodeAhead::Job {
  std::vector<Entry> entries;
  bool streamed = false;     // its bytes are handed over as they come
  size_t writer_at = 0;      // entries before it are finished by the writer
  uint64_t input_start = 0;  // where a run's stored bytes lie
  uint64_t input_end = 0;
  Buffer input;   // a run's stored bytes, while it is inflated
  Buffer output;  // a run's inflated bytes
  size_t input_reserved = 0;
  size_t output_reserved = 0;
  size_t queued = 0;       // streamed bytes handed over and not yet taken
  bool finished = false;   // the worker is done with it
  bool cancelled = false;  // the writer is done with it
};

// Hands streamed bytes over in pieces, each reserved before it is filled.
class DecodeAhead::PieceSink : public EntrySink {
 public:
  PieceSink(DecodeAhead& owner, Job& job) : owner_(owner), job_(job) {}
  ~PieceSink() override {
    if (piece_.owned.capacity() == 0) return;
    std::lock_guard<std::mutex> lock(owner_.mutex_);
    owner_.pool_.Give(std::move(piece_.owned));
    owner_.reserved_ -= owner_.limits_.piece;
    owner_.workers_wake_.notify_all();
  }

  bool Write(const uint8_t* data, size_t count) override {
    const size_t capacity = owner_.limits_.piece;
    while (count != 0) {
      if (piece_.owned.capacity() == 0) {
        std::unique_lock<std::mutex> lock(owner_.mutex_);
        if (!owner_.Reserve(job_, capacity, lock)) return false;
        try {
          piece_.owned = owner_.pool_.Take(capacity);
        } catch (...) {
          owner_.reserved_ -= capacity;
          throw;
        }
      }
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
  // with the entry.
  bool Hand() {
    if (piece_.owned.capacity() == 0) return true;
    std::lock_guard<std::mutex> lock(owner_.mutex_);
    if (job_.cancelled) return false;  // the destructor gives the piece back
    job_.queued += owner_.limits_.piece;
    job_.entries.front().pieces.push_back(std::move(piece_));
    piece_ = Piece{};
    owner_.writer_wakes_.notify_one();
    return true;
  }

 private:
  DecodeAhead& owner_;
  Job& job_;
  Piece piece_;
};

DecodeAhead::DecodeAhead(pak::ByteSource& archive, const pak::TPAKDirectory& items,
                         unsigned workers, DecodeLimits limits)
    : archive_(archive),
      items_(items),
      limits_(limits),
      archive_size_(archive.Size()),
      pool_(limits.spare) {
  try {
    workers_.reserve(workers);
  } catch (...) {
    return;  // no workers: the writer reads every entry itself
  }
  for (unsigned i = 0; i < workers; ++i) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++live_workers_;
    try {
      workers_.push_back(platform::StartWorkerThread([this] { Work(); }));
    } catch (...) {
      // Fewer threads, or none: the writer reads what is not taken.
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
  return !pak::IsFolderEntry(item) && !platform::IsUnsafeEntryName(item.Name);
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
      pool_.Give(std::move(job->input));
      reserved_ -= std::exchange(job->input_reserved, 0);
      for (Entry& entry : job->entries) {
        if (!entry.redo) continue;
        for (Piece& piece : entry.pieces) {
          if (piece.owned.capacity() == 0) continue;
          pool_.Give(std::move(piece.owned));
          job->queued -= limits_.piece;
          reserved_ -= limits_.piece;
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
      for (size_t i = next_index_; i < items_.size() && job->entries.size() < limits_.run_entries;
           ++i) {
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
      job->output_reserved = outputs;
      job->input_reserved = static_cast<size_t>(job->input_end - job->input_start);
    }
    const size_t need = job->output_reserved + job->input_reserved;
    if (reserved_ == 0 || reserved_ + need <= limits_.budget) {
      window_.push_back(job);
      next_index_ = job->entries.back().index + 1;
      reserved_ += need;
      return job;
    }
    workers_wake_.wait(lock);
  }
}

Buffer DecodeAhead::TakeBuffer(size_t capacity) {
  std::lock_guard<std::mutex> lock(mutex_);
  return pool_.Take(capacity);
}

void DecodeAhead::DecodeRun(Job& job, WholeInflater& inflater) {
  // The run is the worker's alone until it is finished: no lock needed for
  // what is written into it.
  job.input = TakeBuffer(job.input_reserved);
  job.output = TakeBuffer(job.output_reserved);
  const size_t got = archive_.ReadAt(job.input_start, job.input.data(), job.input_reserved);
  size_t at = 0;
  for (Entry& entry : job.entries) {
    const pak::TPAKItem& item = items_[entry.index];
    const size_t from =
        static_cast<size_t>(std::min<uint64_t>(item.Offset, archive_size_) - job.input_start);
    const uint8_t* stored = job.input.data() + std::min(from, got);
    const size_t length = from < got ? std::min(InputSize(item), got - from) : 0;
    uint8_t* out = job.output.data() + at;
    size_t produced = 0;
    if (inflater.Inflate(stored, length, out, item.Size, produced)) {
      entry.ending = {true, produced};
    } else {
      // Not a clean end: the streaming inflater decides what the entry gives.
      MemoryView view(stored, length);
      EntryData data(view, 0, length);
      MemorySink sink(out);
      ExtractBuffers buffers;
      const InflateOutcome streamed =
          InflateEntry(data, item.Size, sink, buffers.input, buffers.output);
      entry.redo = streamed.out_of_memory;
      entry.ending = {streamed.stream_end, streamed.produced};
    }
    if (!entry.redo) {
      Piece piece;
      piece.offset = at;
      piece.size = static_cast<size_t>(entry.ending.produced);
      entry.pieces.push_back(std::move(piece));
    }
    entry.done = true;
    at += item.Size;
  }
}

void DecodeAhead::DecodeStreamed(Job& job) {
  Entry& entry = job.entries.front();
  const pak::TPAKItem& item = items_[entry.index];
  EntryData stored(archive_, item.Offset, item.PackedSize);
  ExtractBuffers buffers;
  PieceSink sink(*this, job);
  const InflateOutcome streamed =
      InflateEntry(stored, item.Size, sink, buffers.input, buffers.output);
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

void DecodeAhead::DropCurrent(Job& job, Entry& entry) {
  if (!job.streamed || entry.current.owned.capacity() == 0) return;
  pool_.Give(std::move(entry.current.owned));
  reserved_ -= limits_.piece;
  workers_wake_.notify_all();
}

DecodeAhead::Take DecodeAhead::Next(size_t index, const uint8_t*& data, size_t& size) {
  std::unique_lock<std::mutex> lock(mutex_);
  Entry* entry = EntryFor(index, lock);
  if (entry == nullptr) return Take::kRedo;
  Job& job = *window_.front();
  DropCurrent(job, *entry);
  writer_wakes_.wait(lock, [&] { return !entry->pieces.empty() || job.finished; });
  if (entry->pieces.empty()) return entry->redo ? Take::kRedo : Take::kEnd;
  entry->current = entry->pieces.pop_front();
  if (job.streamed) {
    job.queued -= limits_.piece;
    data = entry->current.owned.data();
  } else {
    data = job.output.data() + entry->current.offset;
  }
  size = entry->current.size;
  return Take::kPiece;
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
  DropCurrent(job, *entry);
  for (Piece& piece : entry->pieces) {
    if (piece.owned.capacity() == 0) continue;
    pool_.Give(std::move(piece.owned));
    job.queued -= limits_.piece;
    reserved_ -= limits_.piece;
  }
  entry->pieces.clear();
  if (++job.writer_at < job.entries.size()) return;
  job.cancelled = true;
  pool_.Give(std::move(job.output));
  reserved_ -= std::exchange(job.output_reserved, 0);
  window_.pop_front();
  workers_wake_.notify_all();
}

}  // namespace extract
