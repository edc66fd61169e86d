#include "core/entry_reader.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <new>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "codec/entry_cursor.h"
#include "codec/entry_data.h"
#include "codec/entry_sink.h"
#include "codec/fast_inflate.h"
#include "codec/inflate_entry.h"
#include "platform/mutex.h"
#include "platform/worker_thread.h"

namespace core {
namespace {

using codec::Checkpoint;
using codec::CursorEnd;
using codec::EntryCursor;

// Inflated bytes are kept in pieces of this many, by entry and number.
constexpr uint64_t kPieceBytes = 256 * 1024;
// What an entry's own record costs beyond its checkpoints and cursor.
constexpr uint64_t kEntryRecordBytes = 256;
// What each kept piece or checkpoint costs beyond its bytes: its block's
// header and rounding, the shared holder, its node in the map and in the
// recency list (a million tiny entries read whole cost this each).
constexpr uint64_t kBookkeepingBytes = 256;
// Output skipped on the way to the first piece wanted goes here.
constexpr size_t kSkipBytes = 64 * 1024;
// How much one read ahead inflates (an entry taken whole is inflated
// whole), and how many may wait.
constexpr uint64_t kAheadBytes = 1u << 20;
constexpr size_t kMostAheadWaiting = 4;

// An allocator that leaves the bytes it makes room for unset: inflating
// writes every one of them, and setting them first cost as much as
// copying them out.
template <typename T>
struct LeftUnset : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = LeftUnset<U>;
  };
  LeftUnset() = default;
  template <typename U>
  LeftUnset(const LeftUnset<U>&) noexcept {}
  template <typename U>
  void construct(U* place) noexcept {
    ::new (static_cast<void*>(place)) U;
  }
  template <typename U, typename... Arguments>
  void construct(U* place, Arguments&&... arguments) {
    ::new (static_cast<void*>(place)) U(std::forward<Arguments>(arguments)...);
  }
};

struct Piece {
  std::vector<uint8_t, LeftUnset<uint8_t>> bytes;
  bool ends_entry = false;  // no bytes follow (the room is used, or the stream ended)
  bool clean = false;       // ends_entry: the stream ended well, at the declared size
};
using PiecePtr = std::shared_ptr<const Piece>;
using CheckpointPtr = std::shared_ptr<const Checkpoint>;

// What one read has copied so far, and what it learned of the entry's end.
struct Reading {
  uint64_t offset;
  uint64_t stop;  // offset + count, cut at the entry's size
  uint8_t* out;   // where byte `offset` goes; null for a read that copies nothing
  uint64_t position;
  bool ended = false;
  bool clean = false;
  bool ahead = false;       // a read ahead, by the reader's own thread
  bool follows_on = false;  // it began where the entry's last read stopped

  bool wants_more() const { return position < stop && !ended; }
  void Take(uint64_t number, const Piece& piece) {
    const uint64_t start = number * kPieceBytes;
    const uint64_t end = start + piece.bytes.size();
    if (position >= start && position < end) {
      const uint64_t n = std::min(end, stop) - position;
      if (out != nullptr) {
        std::memcpy(out + (position - offset), piece.bytes.data() + (position - start), n);
      }
      position += n;
    }
    if (piece.ends_entry && position >= end) {
      ended = true;
      clean = piece.clean;
    }
  }
};

// An entry's bytes cut into pieces as they are inflated.
class PieceSink : public codec::EntrySink {
 public:
  explicit PieceSink(uint64_t size) : size_(size) {}

  bool Write(const uint8_t* data, size_t count) override {
    while (count != 0) {
      if (pieces.empty() || pieces.back()->bytes.size() == kPieceBytes) {
        const uint64_t made = pieces.size() * kPieceBytes;
        if (made >= size_) return false;
        pieces.push_back(std::make_shared<Piece>());
        pieces.back()->bytes.reserve(std::min(kPieceBytes, size_ - made));
      }
      auto& bytes = pieces.back()->bytes;
      const size_t n = std::min<size_t>(count, kPieceBytes - bytes.size());
      bytes.insert(bytes.end(), data, data + n);
      data += n;
      count -= n;
    }
    return true;
  }

  std::vector<std::shared_ptr<Piece>> pieces;

 private:
  const uint64_t size_;
};

// True when the entry's bytes are known to stop where `cursor` stands.
bool StopsShort(const EntryCursor& cursor, const pak::TPAKItem& item) {
  return cursor.end() == CursorEnd::kBroken ||
         (cursor.end() == CursorEnd::kClean && cursor.position() < item.Size);
}

// The stop of a read of `count` bytes at `offset`, cut at the entry's size.
uint64_t StopOf(uint64_t offset, size_t count, uint64_t size) {
  return offset >= size ? size : offset + std::min<uint64_t>(count, size - offset);
}

// How a read ends, from what it copied.
ReadOutcome EndOf(const Reading& reading, uint64_t size) {
  ReadOutcome outcome{ReadEnd::kDone};
  outcome.bytes = reading.position - reading.offset;
  const bool all = reading.position >= reading.stop;
  if (!all || (reading.stop == size && !(reading.ended && reading.clean))) {
    outcome.end = ReadEnd::kDamaged;
  }
  return outcome;
}

// An entry stored as it is: its first Size bytes, as far as the archive
// and PackedSize hold them.
ReadOutcome ReadStored(pak::ByteSource& archive, const pak::TPAKItem& item, uint64_t offset,
                       uint8_t* out, size_t count) {
  const uint64_t size = item.Size;
  const uint64_t stop = StopOf(offset, count, size);
  const uint64_t archive_size = archive.Size();
  uint64_t held = std::min<uint64_t>(item.Size, item.PackedSize);
  held = item.Offset >= archive_size ? 0 : std::min(held, archive_size - item.Offset);
  Reading reading{offset, stop, out, offset};
  if (offset < std::min(stop, held)) {
    const size_t wanted = static_cast<size_t>(std::min(stop, held) - offset);
    const size_t got = archive.ReadAt(item.Offset + offset, out, wanted);
    reading.position += got;
    if (got < wanted) {
      ReadOutcome failed{ReadEnd::kCannotRead};
      failed.bytes = got;
      return failed;
    }
  }
  reading.ended = reading.position >= held;
  reading.clean = held == size;
  return EndOf(reading, size);
}

}  // namespace

struct EntryReaders::State {
  // What the budget holds, most recently used first: a piece, or an entry's
  // record with its checkpoints and parked cursor.
  struct Holding {
    bool is_piece;
    size_t entry;
    uint64_t piece;
  };
  using Place = std::list<Holding>::iterator;

  struct EntryRecord {
    // By span number: the first block start found in each span.
    std::map<uint64_t, CheckpointPtr> checkpoints;
    std::unique_ptr<EntryCursor> cursor;  // parked at a piece's start
    uint64_t held = kEntryRecordBytes;
    uint64_t broken_at = UINT64_MAX;  // where the entry's bytes stop short, once known
    Place place;
    // What threads are inflating now: from where, to where.
    std::vector<std::pair<uint64_t, uint64_t>> claims;
    int users = 0;                    // threads that have it in hand
    bool whole_failed = false;        // inflating it whole did not end cleanly
    uint64_t next_read = UINT64_MAX;  // where the last read (not ahead) stopped
  };

  struct HeldPiece {
    PiecePtr piece;
    Place place;
  };

  State(pak::ByteSource& source, ReaderLimits given)
      : archive(source), limits(given), span(std::max<uint64_t>(given.checkpoint_span, 1)) {}

  pak::ByteSource& archive;
  const ReaderLimits limits;
  const uint64_t span;
  mutable platform::Mutex mutex;
  std::condition_variable inflated;  // a piece was kept, or a claim let go of
  std::unordered_map<size_t, EntryRecord> entries GUARDED_BY(mutex);
  std::map<std::pair<size_t, uint64_t>, HeldPiece> pieces GUARDED_BY(mutex);
  std::list<Holding> recency GUARDED_BY(mutex);
  uint64_t held GUARDED_BY(mutex) = 0;

  EntryRecord& Use(size_t index) REQUIRES(mutex);
  void LetGo(size_t index, EntryRecord& entry) REQUIRES(mutex);
  void Charge(EntryRecord& entry, int64_t bytes) REQUIRES(mutex);
  PiecePtr FindPiece(size_t index, uint64_t number) REQUIRES(mutex);
  void KeepPiece(size_t index, uint64_t number, PiecePtr piece) REQUIRES(mutex);
  void Trim() REQUIRES(mutex);
  void Forget(const Holding& holding) REQUIRES(mutex);

  ReadOutcome Read(size_t index, const pak::TPAKItem& item, uint8_t method, uint64_t offset,
                   uint8_t* out, size_t count, bool ahead, bool& follows_on) EXCLUDES(mutex);
  ReadOutcome ReadCompressed(size_t index, const pak::TPAKItem& item, Reading& reading)
      EXCLUDES(mutex);
  // True when the cache is big enough for reading ahead to take no room
  // the reads need.
  bool AheadFits() const;
  // True when `item` is inflated whole rather than by the cursor.
  // True when an entry of `size` bytes is small enough to be inflated whole.
  bool SmallEnoughWhole(uint64_t size) const {
    return size <= limits.whole_entry_bytes && size <= limits.cache_bytes / 2;
  }
  bool TakenWhole(const pak::TPAKItem& item, const EntryRecord& entry) const REQUIRES(mutex);
  // Inflates the entry whole, keeping its pieces and giving `reading` its
  // bytes; false, having kept nothing, when the stream does not end
  // cleanly at the declared size or the stored bytes cannot all be read.
  bool InflateWhole(size_t index, const pak::TPAKItem& item, Reading& reading) EXCLUDES(mutex);
  ReadOutcome Inflate(size_t index, const pak::TPAKItem& item, EntryRecord& entry,
                      std::unique_ptr<EntryCursor>& cursor, Reading& reading) EXCLUDES(mutex);
  bool MaybeCheckpoint(EntryRecord& entry, const EntryCursor& cursor, uint64_t& last_span)
      EXCLUDES(mutex);
  // Where inflating toward entry offset `target` begins: the parked cursor
  // (taken) or a checkpoint, whichever is nearer, else the entry's start.
  struct Start {
    CheckpointPtr checkpoint;
    std::unique_ptr<EntryCursor> cursor;
    uint64_t from = 0;
  };
  Start ChooseStart(EntryRecord& entry, uint64_t target) REQUIRES(mutex);
  // The last checkpoint at or before `target`, if any.
  CheckpointPtr CheckpointBefore(const EntryRecord& entry, uint64_t target) const REQUIRES(mutex);
  // True when another thread's inflating will serve `target` sooner than
  // starting afresh: it is inflating toward it already, or from a nearer
  // place than any this thread could start at, where it will park its
  // cursor or leave checkpoints.
  bool BetterWait(EntryRecord& entry, uint64_t target) REQUIRES(mutex);
  ReadOutcome InflateFrom(size_t index, const pak::TPAKItem& item, EntryRecord& entry, Start& start,
                          Reading& reading) EXCLUDES(mutex);
};

EntryReaders::State::EntryRecord& EntryReaders::State::Use(size_t index) {
  auto found = entries.find(index);
  if (found != entries.end()) {
    recency.splice(recency.begin(), recency, found->second.place);
  } else {
    recency.push_front({false, index, 0});
    try {
      found = entries.try_emplace(index).first;
    } catch (const std::bad_alloc&) {
      recency.pop_front();
      throw;
    }
    held += found->second.held;
  }
  EntryRecord& entry = found->second;
  entry.place = recency.begin();
  ++entry.users;
  return entry;
}

void EntryReaders::State::LetGo(size_t index, EntryRecord& entry) {
  --entry.users;
  // A record that holds nothing worth keeping goes with its last user.
  if (entry.users == 0 && entry.checkpoints.empty() && entry.cursor == nullptr &&
      entry.broken_at == UINT64_MAX && !entry.whole_failed) {
    held -= entry.held;
    recency.erase(entry.place);
    entries.erase(index);
    return;
  }
  // What it holds may have stayed past the budget while it was in use.
  Trim();
}

void EntryReaders::State::Charge(EntryRecord& entry, int64_t bytes) {
  entry.held += bytes;
  held += bytes;
}

PiecePtr EntryReaders::State::FindPiece(size_t index, uint64_t number) {
  const auto found = pieces.find({index, number});
  if (found == pieces.end()) return nullptr;
  recency.splice(recency.begin(), recency, found->second.place);
  return found->second.piece;
}

void EntryReaders::State::KeepPiece(size_t index, uint64_t number, PiecePtr piece) {
  const uint64_t bytes = piece->bytes.size() + kBookkeepingBytes;
  if (pieces.count({index, number}) != 0) return;  // another read kept it first
  recency.push_front({true, index, number});
  try {
    pieces.emplace(std::make_pair(index, number), HeldPiece{std::move(piece), recency.begin()});
  } catch (const std::bad_alloc&) {
    recency.pop_front();
    throw;
  }
  held += bytes;
  inflated.notify_all();
  Trim();
}

void EntryReaders::State::Trim() {
  // Each holding is looked at once at most: records in use stay.
  for (size_t left = recency.size(); held > limits.cache_bytes && left != 0; --left) {
    const Place oldest = std::prev(recency.end());
    const Holding holding = *oldest;
    Forget(holding);
    if (holding.is_piece) {
      recency.erase(oldest);
      continue;
    }
    // A record in use stays, holding nothing more, as the most recent.
    EntryRecord& entry = entries.at(holding.entry);
    if (entry.users != 0) {
      recency.splice(recency.begin(), recency, oldest);
    } else {
      held -= entry.held;
      recency.erase(oldest);
      entries.erase(holding.entry);
    }
  }
}

void EntryReaders::State::Forget(const Holding& holding) {
  if (holding.is_piece) {
    const auto found = pieces.find({holding.entry, holding.piece});
    held -= found->second.piece->bytes.size() + kBookkeepingBytes;
    pieces.erase(found);
    return;
  }
  EntryRecord& entry = entries.at(holding.entry);
  entry.checkpoints.clear();
  entry.cursor.reset();
  Charge(entry, -static_cast<int64_t>(entry.held - kEntryRecordBytes));
}

CheckpointPtr EntryReaders::State::CheckpointBefore(const EntryRecord& entry,
                                                    uint64_t target) const {
  // Span n's checkpoint stands at n * span or after: the one of target's
  // span may stand past it.
  for (auto it = entry.checkpoints.upper_bound(target / span); it != entry.checkpoints.begin();) {
    --it;
    if (it->second->output <= target) return it->second;
  }
  return nullptr;
}

EntryReaders::State::Start EntryReaders::State::ChooseStart(EntryRecord& entry, uint64_t target) {
  Start start;
  start.checkpoint = CheckpointBefore(entry, target);
  if (start.checkpoint != nullptr) start.from = start.checkpoint->output;
  if (entry.cursor != nullptr && entry.cursor->position() <= target &&
      entry.cursor->position() >= start.from) {
    Charge(entry, -static_cast<int64_t>(EntryCursor::kHeldBytes));
    start.from = entry.cursor->position();
    start.cursor = std::move(entry.cursor);
  }
  return start;
}

bool EntryReaders::State::BetterWait(EntryRecord& entry, uint64_t target) {
  if (entry.claims.empty()) return false;
  const CheckpointPtr checkpoint = CheckpointBefore(entry, target);
  uint64_t from = checkpoint != nullptr ? checkpoint->output : 0;
  if (entry.cursor != nullptr && entry.cursor->position() <= target) {
    from = std::max(from, entry.cursor->position());
  }
  return std::any_of(entry.claims.begin(), entry.claims.end(), [&](const auto& claim) {
    return claim.first <= target && (target < claim.second || from < claim.first);
  });
}

// Inflates what `reading` wants from `start`, which it makes ready first.
ReadOutcome EntryReaders::State::InflateFrom(size_t index, const pak::TPAKItem& item,
                                             EntryRecord& entry, Start& start, Reading& reading) {
  try {
    if (start.cursor == nullptr) {
      start.cursor =
          std::make_unique<EntryCursor>(archive, item.Offset, item.PackedSize, item.Size);
      if (start.checkpoint != nullptr) {
        start.cursor->BeginAt(*start.checkpoint);
      } else {
        start.cursor->BeginAtStart();
      }
    }
    return Inflate(index, item, entry, start.cursor, reading);
  } catch (const std::bad_alloc&) {
    return {ReadEnd::kOutOfMemory};
  }
}

bool EntryReaders::State::MaybeCheckpoint(EntryRecord& entry, const EntryCursor& cursor,
                                          uint64_t& last_span) {
  if (!cursor.at_block_end()) return true;
  const uint64_t number = cursor.position() / span;
  if (number == 0 || number == last_span) return true;
  last_span = number;
  {
    platform::MutexLock lock(mutex);
    if (entry.checkpoints.count(number) != 0) return true;
  }
  auto checkpoint = std::make_shared<Checkpoint>();
  if (!cursor.TakeCheckpoint(*checkpoint)) return false;
  platform::MutexLock lock(mutex);
  const uint64_t bytes = checkpoint->window.size() + kBookkeepingBytes;
  entry.checkpoints.emplace(number, std::move(checkpoint));
  Charge(entry, static_cast<int64_t>(bytes));
  recency.splice(recency.begin(), recency, entry.place);
  Trim();
  return true;
}

// Inflates from where `cursor` stands to the pieces `reading` wants, keeping
// each and taking checkpoints on the way.
ReadOutcome EntryReaders::State::Inflate(size_t index, const pak::TPAKItem& item,
                                         EntryRecord& entry, std::unique_ptr<EntryCursor>& cursor,
                                         Reading& reading) {
  const uint64_t first = reading.position / kPieceBytes;
  uint64_t last_span = 0;
  std::vector<uint8_t> skipped(kSkipBytes);
  while (!cursor->ended() && cursor->position() < first * kPieceBytes) {
    const uint64_t left = first * kPieceBytes - cursor->position();
    (void)cursor->Next(skipped.data(), static_cast<size_t>(std::min<uint64_t>(left, kSkipBytes)));
    if (!MaybeCheckpoint(entry, *cursor, last_span)) return {ReadEnd::kOutOfMemory};
  }
  for (uint64_t number = first; reading.wants_more(); ++number) {
    if (cursor->end() == CursorEnd::kCannotRead) return {ReadEnd::kCannotRead};
    if (cursor->end() == CursorEnd::kOutOfMemory) return {ReadEnd::kOutOfMemory};
    if (cursor->ended() && cursor->position() < number * kPieceBytes) {
      reading.ended = true;  // the entry's bytes stopped before this piece
      break;
    }
    auto piece = std::make_shared<Piece>();
    piece->bytes.resize(std::min<uint64_t>(kPieceBytes, item.Size - number * kPieceBytes));
    size_t filled = 0;
    while (filled < piece->bytes.size() && !cursor->ended()) {
      filled += cursor->Next(piece->bytes.data() + filled, piece->bytes.size() - filled);
      if (!MaybeCheckpoint(entry, *cursor, last_span)) return {ReadEnd::kOutOfMemory};
    }
    if (cursor->position() == item.Size) cursor->ReadToEnd();
    if (cursor->end() == CursorEnd::kCannotRead) return {ReadEnd::kCannotRead};
    if (cursor->end() == CursorEnd::kOutOfMemory) return {ReadEnd::kOutOfMemory};
    piece->bytes.resize(filled);
    piece->ends_entry = cursor->ended();
    piece->clean = cursor->end() == CursorEnd::kClean && cursor->position() == item.Size;
    reading.Take(number, *piece);
    platform::MutexLock lock(mutex);
    KeepPiece(index, number, std::move(piece));
  }
  return {ReadEnd::kDone};
}

bool EntryReaders::State::TakenWhole(const pak::TPAKItem& item, const EntryRecord& entry) const {
  return !entry.whole_failed && item.Size != 0 && SmallEnoughWhole(item.Size) &&
         entry.cursor == nullptr && entry.checkpoints.empty();
}

bool EntryReaders::State::InflateWhole(size_t index, const pak::TPAKItem& item, Reading& reading) {
  try {
    // One inflater and its buffers per thread, used entry after entry.
    thread_local codec::StreamInflater inflater;
    thread_local std::vector<uint8_t> input(64 * 1024);
    thread_local std::vector<uint8_t> output(kPieceBytes);
    codec::EntryData data(archive, item.Offset, item.PackedSize);
    PieceSink sink(item.Size);
    const codec::InflateOutcome inflated = inflater.Inflate(data, item.Size, sink, input, output);
    if (!inflated.Is(codec::InflateEnd::kCleanEnd) || inflated.bytes != item.Size ||
        sink.pieces.empty()) {
      return false;
    }
    sink.pieces.back()->ends_entry = sink.pieces.back()->clean = true;
    for (uint64_t number = 0; number < sink.pieces.size(); ++number) {
      reading.Take(number, *sink.pieces[number]);
    }
    platform::MutexLock lock(mutex);
    for (uint64_t number = 0; number < sink.pieces.size(); ++number) {
      KeepPiece(index, number, std::move(sink.pieces[number]));
    }
    return true;
  } catch (const std::bad_alloc&) {
    return false;  // the cursor needs less
  }
}

ReadOutcome EntryReaders::State::ReadCompressed(size_t index, const pak::TPAKItem& item,
                                                Reading& reading) {
  platform::MutexLock lock(mutex);
  EntryRecord& entry = Use(index);
  if (!reading.ahead) {
    reading.follows_on = reading.offset == entry.next_read;
    entry.next_read = reading.stop;
  }
  ReadOutcome failed{ReadEnd::kDone};
  while (reading.wants_more() && failed.ok()) {
    if (reading.position >= entry.broken_at) {
      reading.ended = true;
      break;
    }
    const uint64_t number = reading.position / kPieceBytes;
    if (const PiecePtr piece = FindPiece(index, number)) {
      lock.Unlock();
      reading.Take(number, *piece);
      lock.Lock();
      continue;
    }
    // One thread inflates a stretch of an entry; the others wait for its
    // pieces, or inflate other stretches meanwhile.
    if (BetterWait(entry, number * kPieceBytes)) {
      lock.Wait(inflated);
      continue;
    }
    if (TakenWhole(item, entry)) {
      // Claimed whole: the others wait for its pieces.
      const std::pair<uint64_t, uint64_t> claim{0, UINT64_MAX};
      try {
        entry.claims.push_back(claim);
      } catch (const std::bad_alloc&) {
        failed = ReadOutcome{ReadEnd::kOutOfMemory};
        break;
      }
      lock.Unlock();
      const bool done = InflateWhole(index, item, reading);
      lock.Lock();
      entry.claims.erase(std::find(entry.claims.begin(), entry.claims.end(), claim));
      entry.whole_failed = !done;
      inflated.notify_all();
      continue;
    }
    Start start = ChooseStart(entry, number * kPieceBytes);
    const std::pair<uint64_t, uint64_t> claim{
        start.from, (reading.stop + kPieceBytes - 1) / kPieceBytes * kPieceBytes};
    try {
      entry.claims.push_back(claim);
    } catch (const std::bad_alloc&) {
      if (start.cursor != nullptr) {
        Charge(entry, EntryCursor::kHeldBytes);
        entry.cursor = std::move(start.cursor);
      }
      failed = ReadOutcome{ReadEnd::kOutOfMemory};
      break;
    }
    lock.Unlock();
    failed = InflateFrom(index, item, entry, start, reading);
    lock.Lock();
    entry.claims.erase(std::find(entry.claims.begin(), entry.claims.end(), claim));
    const std::unique_ptr<EntryCursor>& cursor = start.cursor;
    if (cursor != nullptr && StopsShort(*cursor, item)) {
      entry.broken_at = std::min(entry.broken_at, cursor->position());
    } else if (cursor != nullptr && !cursor->ended() && failed.ok()) {
      // Parked where it stopped, for the read that follows on.
      if (entry.cursor == nullptr) Charge(entry, EntryCursor::kHeldBytes);
      entry.cursor = std::move(start.cursor);
      recency.splice(recency.begin(), recency, entry.place);
    }
    inflated.notify_all();
    Trim();
  }
  LetGo(index, entry);
  if (!failed.ok()) {
    failed.bytes = reading.position - reading.offset;
    return failed;
  }
  return EndOf(reading, item.Size);
}

ReadOutcome EntryReaders::State::Read(size_t index, const pak::TPAKItem& item, uint8_t method,
                                      uint64_t offset, uint8_t* out, size_t count, bool ahead,
                                      bool& follows_on) {
  follows_on = false;
  if (pak::IsFolderEntry(item) || count == 0) return {ReadEnd::kDone};
  if (method != pak::kMethodZlib) return ReadStored(archive, item, offset, out, count);
  const uint64_t size = item.Size;
  // At or past the end nothing is copied, but a reader going to the end
  // learns there whether the entry is whole: its last byte is read for it.
  const bool past_end = offset >= size;
  const uint64_t from = past_end ? size - 1 : offset;
  Reading reading{from, StopOf(from, count, size), past_end ? nullptr : out, from};
  reading.ahead = ahead;
  try {
    ReadOutcome outcome = ReadCompressed(index, item, reading);
    if (past_end) outcome.bytes = 0;
    follows_on = reading.follows_on && !past_end;
    return outcome;
  } catch (const std::bad_alloc&) {
    return {ReadEnd::kOutOfMemory};
  }
}

// The reader's own thread, inflating ahead of the reads expected; a worker
// thread, so that signals meant for the process go to its main thread.
class EntryReaders::Ahead {
 public:
  explicit Ahead(State& state) : state_(state) {}
  ~Ahead() {
    {
      platform::MutexLock lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  Ahead(const Ahead&) = delete;
  Ahead& operator=(const Ahead&) = delete;

  void Ask(size_t index, const pak::TPAKItem& item, uint64_t from) {
    try {
      platform::MutexLock lock(mutex_);
      if (stopping_) return;
      if (!thread_.joinable()) thread_ = platform::StartWorkerThread([this] { Run(); });
      if (waiting_.size() == kMostAheadWaiting) waiting_.pop_front();
      waiting_.push_back({index, item, from});
    } catch (const std::exception&) {
      return;  // no thread or no memory: the reads inflate for themselves
    }
    changed_.notify_all();
  }

  void WaitIdle() {
    platform::MutexLock lock(mutex_);
    while (!waiting_.empty() || busy_) lock.Wait(changed_);
  }

 private:
  struct Job {
    size_t index;
    pak::TPAKItem item;
    uint64_t from;
  };

  void Run() {
    platform::MutexLock lock(mutex_);
    for (;;) {
      while (waiting_.empty() && !stopping_) lock.Wait(changed_);
      if (stopping_) return;
      const Job job = waiting_.front();
      waiting_.pop_front();
      busy_ = true;
      lock.Unlock();
      bool follows_on = false;
      (void)state_.Read(job.index, job.item, pak::kMethodZlib, job.from, nullptr,
                        static_cast<size_t>(kAheadBytes), true, follows_on);
      lock.Lock();
      busy_ = false;
      changed_.notify_all();
    }
  }

  State& state_;
  platform::Mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> waiting_ GUARDED_BY(mutex_);
  bool busy_ GUARDED_BY(mutex_) = false;
  bool stopping_ GUARDED_BY(mutex_) = false;
  std::thread thread_;
};

EntryReaders::EntryReaders(pak::ByteSource& archive, ReaderLimits limits)
    : state_(std::make_unique<State>(archive, limits)), ahead_(std::make_unique<Ahead>(*state_)) {}

EntryReaders::~EntryReaders() { ahead_.reset(); }

uint64_t EntryReaders::MemoryHeld() const {
  platform::MutexLock lock(state_->mutex);
  return state_->held;
}

bool EntryReaders::State::AheadFits() const {
  return limits.cache_bytes / 4 >= std::max(kAheadBytes, limits.whole_entry_bytes);
}

ReadOutcome EntryReaders::ReadAt(size_t entry_index, const pak::TPAKItem& item, uint8_t method,
                                 uint64_t offset, uint8_t* out, size_t count) {
  bool follows_on = false;
  const ReadOutcome outcome =
      state_->Read(entry_index, item, method, offset, out, count, false, follows_on);
  // Reading on through an entry the cursor inflates: the next stretch is
  // inflated meanwhile.
  const uint64_t stop = offset + outcome.bytes;
  if (follows_on && outcome.ok() && stop < item.Size && state_->AheadFits() &&
      !state_->SmallEnoughWhole(item.Size)) {
    ahead_->Ask(entry_index, item, stop);
  }
  return outcome;
}

void EntryReaders::ReadAhead(size_t entry_index, const pak::TPAKItem& item, uint8_t method) {
  if (method != pak::kMethodZlib || pak::IsFolderEntry(item) || item.Size == 0 ||
      !state_->AheadFits()) {
    return;
  }
  ahead_->Ask(entry_index, item, 0);
}

void EntryReaders::WaitForReadAhead() { ahead_->WaitIdle(); }

}  // namespace core
