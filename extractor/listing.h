// The texts of --list: a table in the manner of `unzip -l`, or one JSON
// document for scripts.
#ifndef QUORVANE_EXTRACTOR_LISTING_H_
#define QUORVANE_EXTRACTOR_LISTING_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "pak/pak_types.h"

namespace extractor {

// The table's head and its rule, above and below the entries.
std::string ListingHead();
std::string ListingRule();
// Size, packed size, the share saved by compressing ("dir" for a folder
// entry) and the name as given (already made fit to show).
std::string ListingLine(const pak::TPAKItem& item, const std::string& shown_name);
// The same up to the name, which the caller writes after it.
std::string ListingColumns(const pak::TPAKItem& item);
std::string ListingTotal(uint64_t size, uint64_t packed, uint64_t entries);

// A JSON string of `bytes`. Names are bytes: where they are not valid
// UTF-8, each byte that is not part of a valid sequence becomes U+FFFD
// here, and JsonNameFields also gives every byte in hex.
std::string JsonString(std::string_view bytes);
// "KEY":"...", and "KEY_hex":"..." when `bytes` are not valid UTF-8.
std::string JsonBytesFields(const std::string& key, std::string_view bytes);
// The same for an entry's name.
inline std::string JsonNameFields(std::string_view name) { return JsonBytesFields("name", name); }
// One entry of an archive's "entries" array.
std::string JsonEntry(const pak::TPAKItem& item, std::string_view name);

// Where the texts below go, a piece at a time: a name's JSON form is up to
// six times its size, and goes out in pieces of some KiB rather than whole.
using TextOut = std::function<void(std::string_view)>;
void WriteJsonString(std::string_view bytes, const TextOut& out);
void WriteJsonBytesFields(const std::string& key, std::string_view bytes, const TextOut& out);
void WriteJsonEntry(const pak::TPAKItem& item, std::string_view name, const TextOut& out);

}  // namespace extractor

#endif  // QUORVANE_EXTRACTOR_LISTING_H_
