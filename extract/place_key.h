// Keys that tell apart the places entries are written to, for the threads
// that make files ahead of their turn: two entries whose places the system
// may take for one, or one of whose places is a folder on the other's way,
// must be made in directory order, and keys are how that is seen without
// asking the system. Equal keys are taken to be one place; a key shared by
// chance only makes one entry wait for another.
#ifndef QUORVANE_EXTRACT_PLACE_KEY_H_
#define QUORVANE_EXTRACT_PLACE_KEY_H_

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace extract {

struct PlaceKeys {
  uint64_t place = 0;
  std::vector<uint64_t> folders;  // the folders on the way, outermost first
};

// The keys of `written_name` (an entry's name as it is written below the
// output folder, see platform::WrittenPath; components separated by any of
// `separators`). What the system reads of it counts: up to its first 0
// byte, empty and "." components skipped, ASCII letters in either case
// alike (a file system may not tell them apart). False, the keys left
// unset, for a name whose place cannot be told from its bytes, which must
// be made alone, when nothing else is under way:
// - one with a byte of 128 or more: file systems that fold case or
//   normalize names take other bytes for its letters;
// - one with a '~': a backup name ("NAME~", "NAME~2~") that an entry's
//   backup may take, and on Windows a short name ("PROGRA~1") that stands
//   for a long one.
bool PlaceKeysOf(std::string_view written_name, std::string_view separators, PlaceKeys& keys);

// The places of the entries under way: handed to a thread, or waiting for
// their turn, and not yet done.
class PlacesUnderWay {
 public:
  // Whether an entry of `keys` must wait for those under way to be done:
  // its place is one of theirs (the later of two entries of one place must
  // be the one that stands), or one of theirs is a folder on its way (a
  // file where a folder must go is there first).
  bool MustWait(const PlaceKeys& keys) const;
  void Add(uint64_t place) { ++counts_[place]; }
  void Remove(uint64_t place);
  bool empty() const { return counts_.empty(); }

 private:
  std::unordered_map<uint64_t, unsigned> counts_;
};

}  // namespace extract

#endif  // QUORVANE_EXTRACT_PLACE_KEY_H_
