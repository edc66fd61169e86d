// Reading one entry's bytes in pieces, holding no more than a piece.
#include <memory>
#include <new>
#include <utility>

#include "codec/entry_data.h"
#include "codec/entry_inflater.h"
#include "codec/extract_buffers.h"
#include "library/archive_state.h"
#include "library/entry_reading.h"
#include "library/hidden_state.h"
#include "quorvane/archive.h"

namespace quorvane {

struct QUORVANE_HIDDEN_STATE EntryStream::State {
  // Members are initialised in the order they are declared, so `archive` is set before `data`
  // reads through it. A folder gets no inflater, and Read returns before touching its data.
  State(std::shared_ptr<const Archive::State> opened, const Entry& chosen,
        const pak::TPAKItem& item)
      : archive(std::move(opened)),
        entry(chosen),
        size(item.Size),
        folder(pak::IsFolderEntry(item)),
        // A stored entry gives its first Size bytes; a compressed one what
        // its stream inflates to, at most Size.
        data(*archive->bytes, item.Offset,
             archive->method == pak::kMethodZlib ? item.PackedSize
                                                 : std::min(item.Size, item.PackedSize)) {
    if (archive->method == pak::kMethodZlib && !folder) {
      // The buffer gets its size first, as the inflater is handed it on the next line.
      input_buffer.resize(codec::ExtractBuffers::kInputChunk);
      inflater = std::make_unique<codec::EntryInflater>(data, size, input_buffer);
    }
  }

  std::shared_ptr<const Archive::State> archive;  // kept open while the stream is
  // A copy, so the caller's Entry may go away while the stream is read.
  const Entry entry;
  const uint64_t size;
  const bool folder;
  uint64_t given = 0;
  codec::EntryData data;
  std::vector<uint8_t> input_buffer;
  std::unique_ptr<codec::EntryInflater> inflater;  // compressed entries
};

EntryStream::EntryStream(std::unique_ptr<State> state) : state_(std::move(state)) {}
EntryStream::EntryStream(EntryStream&&) noexcept = default;
EntryStream& EntryStream::operator=(EntryStream&&) noexcept = default;
EntryStream::~EntryStream() = default;

// Gives what the inflater or the stored data makes, and judges the entry only on a call that makes
// nothing. A caller must therefore read until 0 comes back to learn whether the bytes were whole.
// With Size 10 and 6 bytes held, a stored entry gives 6 and the next call throws.
size_t EntryStream::Read(void* out, size_t capacity) {
  State& state = *state_;
  if (capacity == 0 || state.folder) return 0;
  uint8_t* bytes = static_cast<uint8_t*>(out);
  const size_t made = state.inflater != nullptr ? state.inflater->Next(bytes, capacity)
                                                : state.data.Next(bytes, capacity);
  state.given += made;
  if (made != 0) return made;
  bool complete = state.given == state.size;
  if (state.inflater != nullptr) {
    if (state.inflater->outcome().Is(codec::InflateEnd::kOutOfMemory)) {
      throw OutOfMemory(state.entry.name + ": out of memory reading the entry");
    }
    // The right count is not enough for a compressed entry: its stream must also have ended
    // cleanly.
    complete = complete && state.inflater->outcome().Is(codec::InflateEnd::kCleanEnd);
  }
  // No bytes go with the error, since the caller has them already; only their count does.
  if (!complete) ThrowDamaged(state.entry, {}, state.given);
  return 0;
}

uint64_t EntryStream::position() const { return state_->given; }
const Entry& EntryStream::entry() const { return state_->entry; }

EntryStream Archive::OpenEntry(const Entry& entry) const {
  const pak::TPAKItem& item = ItemOf(*state_, entry);
  try {
    return EntryStream(std::make_unique<EntryStream::State>(state_, entry, item));
  } catch (const std::bad_alloc&) {
    throw OutOfMemory(entry.name + ": out of memory opening the entry");
  }
}

}  // namespace quorvane
