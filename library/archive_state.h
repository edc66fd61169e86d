// What an open Archive holds: its bytes, its method and its directory,
// fixed once it is open, so that every reader may share it.
#ifndef QUORVANE_LIBRARY_ARCHIVE_STATE_H_
#define QUORVANE_LIBRARY_ARCHIVE_STATE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "library/hidden_state.h"
#include "library/inflater_pool.h"
#include "pak/byte_source.h"
#include "pak/pak_types.h"
#include "quorvane/archive.h"

namespace quorvane {

struct QUORVANE_HIDDEN_STATE Archive::State {
  // The archive's bytes as the format's code reads them; ReadAt is safe
  // from several threads at once.
  std::unique_ptr<pak::ByteSource> bytes;
  uint8_t method = 0;
  pak::TPAKDirectory items;    // as read, names restored
  std::vector<Entry> entries;  // the same, for callers
  NameRule names = NameRule::kUtf8;
  // Each name's last entry; the views are of `entries`' names.
  std::unordered_map<std::string_view, size_t> last_by_name;
  // Inflaters for whole reads, kept for the next read, whichever thread.
  mutable InflaterPool inflaters;
  // The file it was opened from ("" for a caller's source): extracting
  // never replaces it.
  std::string path;
};

}  // namespace quorvane

#endif  // QUORVANE_LIBRARY_ARCHIVE_STATE_H_
