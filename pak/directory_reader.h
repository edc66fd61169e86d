// Loads an archive's directory, restoring every entry name on the way.
#ifndef QUORVANE_PAK_DIRECTORY_READER_H_
#define QUORVANE_PAK_DIRECTORY_READER_H_

#include <cstdint>
#include <functional>

#include "pak/byte_source.h"
#include "pak/pak_types.h"

namespace pak {

// The largest entry count the reader will size its list to: the format's
// readers keep 20 bytes per entry and cap a list at 2^31 - 1 bytes.
inline constexpr int32_t kMaxEntryCount = 2147483647 / 20;

// How reading the directory ended. The format's readers give it plain,
// with the entries and the missing bytes beside it; core::ReadEntries and
// its siblings make it the end state of a platform::Outcome, with the
// code address a run's failure report gives.
enum class DirectoryStatus {
  kLoaded,
  kDamaged,      // the directory runs past the end of the file
  kRangeError,   // a count or name length no list can have
  kOutOfMemory,  // the list or a name could not be had
};

struct DirectoryResult {
  DirectoryStatus status = DirectoryStatus::kLoaded;
  TPAKDirectory items;  // complete when kLoaded, empty otherwise
  // When kDamaged: the directory ends at least this many bytes past the
  // end of the file, as far as its counts and lengths read so far tell
  // (0 when they do not: the file changed while it was read).
  uint64_t missing_bytes = 0;
};

// Reads the directory at `header.DirOffset`. Every count and length is
// checked against the bytes left in the file before anything is sized to
// it, so a damaged directory never makes the reader allocate more than the
// file holds.
DirectoryResult ReadDirectory(ByteSource& archive, const TPAKHeader& header);

// For a caller that looks at each entry once (a listing), so that memory
// does not grow with the directory: CheckDirectory reads it as
// ReadDirectory does and gives the status ReadDirectory would (never
// kOutOfMemory: it keeps nothing); VisitDirectory then calls `visit` with
// each entry in turn, its name restored (the caller may change it),
// holding one entry at a time. Its
// status is kLoaded once every entry was visited; anything else (the file
// changed in between, or a name could not be had) stops it there.
// `missing_bytes`, when given, is set as DirectoryResult::missing_bytes.
DirectoryStatus CheckDirectory(ByteSource& archive, const TPAKHeader& header,
                               uint64_t* missing_bytes = nullptr);
DirectoryStatus VisitDirectory(ByteSource& archive, const TPAKHeader& header,
                               const std::function<void(TPAKItem&)>& visit);

// The entry count the directory gives, or as many entries as the file has
// room for when that is fewer (0 when it cannot be read): once
// CheckDirectory found it sound, the count to size a list for before
// visiting.
uint32_t ClaimedEntryCount(ByteSource& archive, const TPAKHeader& header);

}  // namespace pak

#endif  // QUORVANE_PAK_DIRECTORY_READER_H_
