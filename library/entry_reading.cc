/*
 * Finds an entry's directory record, clips a read to the bytes the archive holds, and turns a
 * short result into DamagedEntry.
 */
#include "library/entry_reading.h"

#include <string>
#include <utility>

#include "console/entry_words.h"

namespace quorvane {

const pak::TPAKItem& ItemOf(const Archive::State& state, const Entry& entry) {
  // An entry taken from another archive may have an index that fits here, so its raw name must
  // match too.
  if (entry.index >= state.items.size() || state.items[entry.index].Name != entry.name_bytes) {
    throw EntryNotFound("no entry named " + entry.name + " at place " +
                        std::to_string(entry.index));
  }
  return state.items[entry.index];
}

uint64_t StoredBytesHeld(pak::ByteSource& archive, uint64_t offset, uint64_t length) {
  const uint64_t size = archive.Size();
  if (offset >= size) return 0;
  // Cannot wrap, since offset is below size here: size 100, offset 90, length 20 gives 10.
  return std::min(length, size - offset);
}

void ThrowDamaged(const Entry& entry, std::vector<uint8_t> recovered, uint64_t recovered_size) {
  extract::EntryOutcome outcome{extract::EntryEnd::kDamaged};
  outcome.bytes = recovered_size;
  const std::string text = console::TestEntryWords(outcome, entry.size);
  throw DamagedEntry(entry.name + ": " + text, std::move(recovered), recovered_size, entry.size);
}

}  // namespace quorvane
