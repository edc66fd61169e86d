// What reading an entry whole and reading it as a stream share.
#ifndef QUORVANE_LIBRARY_ENTRY_READING_H_
#define QUORVANE_LIBRARY_ENTRY_READING_H_

#include <cstdint>
#include <vector>

#include "library/archive_state.h"
#include "pak/pak_types.h"
#include "quorvane/archive.h"

namespace quorvane {

// The directory record of `entry`, which must be one of `state`'s entries
// (EntryNotFound otherwise).
const pak::TPAKItem& ItemOf(const Archive::State& state, const Entry& entry);

// How many of an entry's stored bytes the archive holds: those from its
// offset, at most `length`, cut at the end of the archive.
uint64_t StoredBytesHeld(pak::ByteSource& archive, uint64_t offset, uint64_t length);

// Says that `entry` gave `recovered_size` of its bytes and no more, as the
// extractor's test says it.
[[noreturn]] void ThrowDamaged(const Entry& entry, std::vector<uint8_t> recovered,
                               uint64_t recovered_size);

}  // namespace quorvane

#endif  // QUORVANE_LIBRARY_ENTRY_READING_H_
