// The packer's texts. Lines end with CR LF, written by the console, as in
// the extractor's transcript; an entry's line is its progress text followed
// by its outcome.
#ifndef QUORVANE_PACKER_PACK_TRANSCRIPT_H_
#define QUORVANE_PACKER_PACK_TRANSCRIPT_H_

#include <cstdint>
#include <optional>
#include <string>

#include "packer/base_archive.h"

namespace packer {

inline constexpr char kPackerVersion[] = "1.0";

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
inline constexpr char kWriteError[] = "write error. ";

// A comparison's outcomes (--diff).
inline constexpr char kEntryAdded[] = "added";
inline constexpr char kEntryRemoved[] = "removed";
inline constexpr char kEntryChanged[] = "changed";

// The line that begins an old archive's part in a packing run, and the
// line a comparison begins with.
inline constexpr char kBaseStart[] = "Base: ";
inline constexpr char kArchiveStart[] = "Archive: ";

struct DiffCounts {
  uint64_t added = 0;
  uint64_t removed = 0;
  uint64_t changed = 0;
  uint64_t unchanged = 0;
  uint64_t unreadable = 0;  // not compared: the file or folder could not be read
};

// Why a run ends when memory runs short.
inline constexpr char kOutOfMemory[] = "out of memory";

std::string PackBannerLine();
std::string VersionLine();
// Usage and options, for --help and after a usage error.
std::string HelpText();
std::string UsageErrorLine(const std::string& error);
// "Archive: NAME (zlib)".
std::string PackArchiveLine(const std::string& archive, uint8_t method);
// "START OLD (zlib)" for an old archive that could be read, else what is
// wrong with it.
std::string BaseLine(const char* start, const std::string& base,
                     const platform::Outcome<BaseArchive::Status>& opened, uint8_t method);
// The last line of a run that wrote the archive; with an old archive, the
// count of files taken from it unchanged too.
std::string WrittenLine(const std::string& archive, uint64_t packed, uint64_t total,
                        std::optional<uint64_t> unchanged = std::nullopt);
// The last line of a run that did not; `reason` may be empty when the
// entry's line already gave it.
std::string NotWrittenLine(const std::string& archive, const std::string& reason);
// The last line of a comparison that was done.
std::string DiffSummaryLine(const std::string& base, const std::string& folder,
                            const DiffCounts& counts);
// The last line of one that could not be.
std::string NotComparedLine(const std::string& base, const std::string& reason);

}  // namespace packer

#endif  // QUORVANE_PACKER_PACK_TRANSCRIPT_H_
