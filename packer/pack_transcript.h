// The packer's texts. Lines end with CR LF, written by the console, as in
// the extractor's transcript; an entry's line is its progress text followed
// by its outcome, in the words console/pack_words.h gives it.
#ifndef QUORVANE_PACKER_PACK_TRANSCRIPT_H_
#define QUORVANE_PACKER_PACK_TRANSCRIPT_H_

#include <cstdint>
#include <optional>
#include <string>

#include "core/base_archive.h"
#include "core/pack_records.h"

namespace packer {

inline constexpr char kPackerVersion[] = "1.0";

// The line that begins an old archive's part in a packing run, and the
// line a comparison begins with.
inline constexpr char kBaseStart[] = "Base: ";
inline constexpr char kArchiveStart[] = "Archive: ";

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
                     const platform::Outcome<core::BaseArchive::Status>& opened, uint8_t method);
// The last line of a run that wrote the archive; with an old archive, the
// count of files taken from it unchanged too.
std::string WrittenLine(const std::string& archive, uint64_t packed, uint64_t total,
                        std::optional<uint64_t> unchanged = std::nullopt);
// The last line of a comparison that was done.
std::string DiffSummaryLine(const std::string& base, const std::string& folder,
                            const core::DiffCounts& counts);

}  // namespace packer

#endif  // QUORVANE_PACKER_PACK_TRANSCRIPT_H_
