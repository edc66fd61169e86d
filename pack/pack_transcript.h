// The packer's texts. Lines end with CR LF, written by the console, as in
// the extractor's transcript; an entry's line is its progress text followed
// by its outcome.
#ifndef QUORVANE_PACK_PACK_TRANSCRIPT_H_
#define QUORVANE_PACK_PACK_TRANSCRIPT_H_

#include <cstdint>
#include <string>

namespace pack {

inline constexpr char kPackerVersion[] = "1.0";

inline constexpr char kEntryDone[] = "done";
inline constexpr char kEmptyFile[] = "empty file. skip";
inline constexpr char kTooLarge[] = "4 GiB or more. skip";
inline constexpr char kSymbolicLink[] = "symbolic link. skip";
inline constexpr char kNotAFile[] = "not a file. skip";
inline constexpr char kUnsafeName[] = "unsafe name. skip";
inline constexpr char kCannotRead[] = "cannot read. ";
inline constexpr char kWriteError[] = "write error. ";

std::string PackBannerLine();
std::string VersionLine();
// Usage and options, for --help and after a usage error.
std::string HelpText();
std::string UsageErrorLine(const std::string& error);
// "Archive: NAME (zlib)".
std::string PackArchiveLine(const std::string& archive, uint8_t method);
// The last line of a run that wrote the archive.
std::string WrittenLine(const std::string& archive, uint64_t packed, uint64_t total);
// The last line of a run that did not; `reason` may be empty when the
// entry's line already gave it.
std::string NotWrittenLine(const std::string& archive, const std::string& reason);

}  // namespace pack

#endif  // QUORVANE_PACK_PACK_TRANSCRIPT_H_
