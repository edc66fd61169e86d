// The words for what became of an archive and of each entry, written once
// for every front: the extractor's transcript and the library's reports
// and errors say them the same way. Each is made from a typed record;
// nothing reads a kind back from them.
#ifndef QUORVANE_CONSOLE_ENTRY_WORDS_H_
#define QUORVANE_CONSOLE_ENTRY_WORDS_H_

#include <cstdint>
#include <string>

#include "core/extract_entries.h"
#include "pak/header.h"
#include "pak/pak_types.h"

namespace console {

// What a file the header test refuses is called.
inline constexpr char kNotArchive[] = "not Dolmrath PAK archive";
// Why a file that is no file is not an archive.
inline constexpr char kArchiveNotAFile[] = "not a file";

// Why a file is not an archive, from the header test's verdict.
std::string NotArchiveReason(pak::HeaderVerdict verdict, const pak::TPAKHeader& header,
                             uint64_t file_size);
// Why a directory is damaged, from what its reader could tell; "" when it
// could tell nothing.
std::string DamagedDirectoryReason(uint64_t missing_bytes);
// " (REASON)" after a text, or nothing for "".
std::string WithReason(const std::string& reason);

// The words that end an entry's line when extracting (into files or to
// standard output), for an entry of `size` bytes; `shown_backup_name` is
// the outcome's backup name as it is to be shown.
std::string EntryWords(const extract::EntryOutcome& outcome, uint64_t size,
                       const std::string& shown_backup_name);
// The same when testing: "ok" for what would be extracted in full.
std::string TestEntryWords(const extract::EntryOutcome& outcome, uint64_t size);

}  // namespace console

#endif  // QUORVANE_CONSOLE_ENTRY_WORDS_H_
