/*
 * Hashes an entry's written name into one key for its place and one for each folder on the way,
 * and counts the places under way by those keys. A single running hash serves both: what it holds
 * at the end of a component is the key of the path so far.
 */
#include "extract/place_key.h"

#include "platform/entry_names.h"
#include "platform/seen_by_system.h"

namespace extract {

namespace {

// FNV-1a, 64 bits: cheap, and spread well enough for a hash map's keys.
constexpr uint64_t kOffsetBasis = 14695981039346656037ull;
constexpr uint64_t kPrime = 1099511628211ull;

uint64_t Mix(uint64_t hash, unsigned char byte) { return (hash ^ byte) * kPrime; }

unsigned char Folded(unsigned char byte) {
  return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

}  // namespace

bool PlaceKeysOf(std::string_view written_name, std::string_view separators, PlaceKeys& keys) {
  const std::string_view seen = platform::SeenBySystem(written_name);
  keys.folders.clear();
  uint64_t hash = kOffsetBasis;
  bool first = true;
  size_t start = 0;
  while (start <= seen.size()) {
    size_t end = platform::FindSeparator(seen, separators, start);
    if (end == std::string_view::npos) end = seen.size();
    const std::string_view component = seen.substr(start, end - start);
    start = end + 1;
    if (component.empty() || component == ".") continue;
    // A component counts as a folder only when another follows, so "a/b/" has the one folder "a",
    // as "a/b" has. Its key is taken before the '/' goes in, to equal that of the name "a" alone.
    if (!first) {
      keys.folders.push_back(hash);
      hash = Mix(hash, '/');
    }
    first = false;
    for (const char c : component) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte >= 128 || byte == '~') return false;
      hash = Mix(hash, Folded(byte));
    }
  }
  keys.place = hash;
  return true;
}

bool PlacesUnderWay::MustWait(const PlaceKeys& keys) const {
  if (counts_.empty()) return false;
  if (counts_.count(keys.place) != 0) return true;
  for (const uint64_t folder : keys.folders) {
    if (counts_.count(folder) != 0) return true;
  }
  return false;
}

// A count that reaches 0 is erased, since MustWait and empty() go by which keys are present.
void PlacesUnderWay::Remove(uint64_t place) {
  const auto found = counts_.find(place);
  if (found != counts_.end() && --found->second == 0) counts_.erase(found);
}

}  // namespace extract
