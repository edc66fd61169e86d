// Whether an entry of an old archive holds exactly the bytes of a file,
// found out as cheaply as the facts allow: by the sizes first; for a zlib
// entry, then by the Adler-32 its stream ends with against the file's;
// only then by reading the entry, inflating it and comparing every byte. A
// checksum can only tell that a file changed: an entry is called the same
// only when its stream ends cleanly, checksum included, after exactly the
// file's bytes, so a damaged entry never is.
#ifndef QUORVANE_CORE_BASE_MATCH_H_
#define QUORVANE_CORE_BASE_MATCH_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/whole_inflate.h"
#include "pak/byte_source.h"
#include "pak/pak_types.h"
#include "platform/outcome.h"

namespace core {

// An entry of the old archive, and where to read it; no entry when `item`
// is null.
struct BaseEntry {
  pak::ByteSource* archive = nullptr;
  uint8_t method = pak::kMethodZlib;
  const pak::TPAKItem* item = nullptr;
};

// False when the entry cannot hold a file of `size` bytes: a folder entry,
// another size, a stored entry whose packed size is not its size, or a
// zlib entry whose packed size is more than any compressor makes of that
// many bytes (so that reading one never takes much more memory than the
// file).
bool MayHold(const BaseEntry& entry, uint64_t size);

// For a zlib entry: false when the Adler-32 its stream ends with is not
// `checksum`, or cannot be read.
bool ChecksumMayMatch(const BaseEntry& entry, uint32_t checksum);

enum class BaseMatch {
  kSame,
  kDifferent,
  kFileUnreadable,  // the file gave fewer bytes than it has
  kOutOfMemory,     // zlib could not get its state to inflate the entry
};

// Whether the entry holds exactly the `size` bytes at `file`: kSame,
// kDifferent or kOutOfMemory. `packed` and `unpacked` are working space,
// grown as needed and never shrunk.
platform::Outcome<BaseMatch> HoldsInMemory(const BaseEntry& entry, const uint8_t* file, size_t size,
                                           codec::WholeInflater& inflater,
                                           std::vector<uint8_t>& packed,
                                           std::vector<uint8_t>& unpacked);

// The same for a file of `size` bytes read from `file` in pieces, so that
// memory stays small whatever its size; kFileUnreadable when the file gave
// fewer bytes than `size`.
platform::Outcome<BaseMatch> HoldsStreamed(const BaseEntry& entry, pak::ByteSource& file,
                                           uint64_t size);

}  // namespace core

#endif  // QUORVANE_CORE_BASE_MATCH_H_
