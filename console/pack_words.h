// The words the packer's transcript and the library's reports give what
// packing a folder, or comparing it with an archive, reports: said once
// here for both fronts.
#ifndef QUORVANE_CONSOLE_PACK_WORDS_H_
#define QUORVANE_CONSOLE_PACK_WORDS_H_

#include <string>

#include "core/base_archive.h"
#include "core/pack_records.h"
#include "platform/outcome.h"

namespace console {

inline constexpr char kEntryDone[] = "done";
inline constexpr char kEntryUnchanged[] = "unchanged";
inline constexpr char kEmptyFile[] = "empty file. skip";
inline constexpr char kTooLarge[] = "4 GiB or more. skip";
inline constexpr char kArchiveTooLarge[] = "the archive would be 4 GiB or more";
inline constexpr char kSymbolicLink[] = "symbolic link. skip";
inline constexpr char kNotAFile[] = "not a file. skip";
inline constexpr char kUnsafeName[] = "unsafe name. skip";
inline constexpr char kNotInCodePage[] = "name not in code page 1252. skip";
inline constexpr char kTemporaryFile[] = "temporary file. skip";
inline constexpr char kCannotRead[] = "cannot read. ";
inline constexpr char kFileChanged[] = "the file changed or could not be read while packing";
inline constexpr char kWriteError[] = "write error. ";
inline constexpr char kOutOfMemory[] = "out of memory";
// A run a listener stopped.
inline constexpr char kStopped[] = "stopped";

// A comparison's outcomes (--diff).
inline constexpr char kEntryAdded[] = "added";
inline constexpr char kEntryRemoved[] = "removed";
inline constexpr char kEntryChanged[] = "changed";

// The words that end an entry's line: "done", "empty file. skip",
// "cannot read. REASON", "write error. REASON", ...
std::string EntryWords(const core::EntryOutcome& outcome);

// The words that end a compared name's line: "added", "changed", or why
// packing would leave the folder's entry out, ...
std::string ComparedWords(const core::ComparedName& compared);

// What is wrong with an old archive that could not be used, after its
// name: " cannot open. REASON", " not Dolmrath PAK archive", ...; "" when
// it opened.
std::string BaseRefusalWords(const platform::Outcome<core::BaseArchive::Status>& opened);

// Why a packing run wrote nothing, `folder` as it is to be shown; "" when
// the old archive's line or an entry's line says it.
std::string NotWrittenReason(const core::PackOutcome& outcome, const std::string& folder);
// Why a comparison was not made; "" when the old archive's line says it.
std::string NotComparedReason(const core::DiffOutcome& outcome, const std::string& folder);

// The last line of a packing run that did not write the archive.
std::string NotWrittenLine(const std::string& archive, const std::string& reason);
// The last line of a comparison that could not be made.
std::string NotComparedLine(const std::string& base, const std::string& reason);

}  // namespace console

#endif  // QUORVANE_CONSOLE_PACK_WORDS_H_
