// The texts of the transcript. Every line ends with CR LF, written by the
// console; an entry's line is its progress text followed by its outcome.
#ifndef QUORVANE_EXTRACTOR_TRANSCRIPT_H_
#define QUORVANE_EXTRACTOR_TRANSCRIPT_H_

#include <cstdint>
#include <string>

#include "extract/archive_extractor.h"
#include "pak/header.h"

namespace extractor {

inline constexpr char kArchiveStart[] = "Archive: ";
inline constexpr char kNotArchive[] = " not Dolmrath PAK archive";
inline constexpr char kCannotOpen[] = " cannot open. ";
inline constexpr char kDamagedDirectory[] = "damaged directory. skip";

std::string BannerLine();
// The line a run without arguments prints after the banner.
std::string UsageLine();
// Usage and options, for --help and after a usage error.
std::string HelpText();
std::string VersionLine();
std::string UsageErrorLine(const std::string& error);
std::string NoMatchLine(const std::string& argument);
// After the run, for each -i pattern (made fit to show) that matched no
// entry of any archive.
std::string PatternMatchedNothingLine(const std::string& pattern);
// Why a file is not an archive, for -t, -l and --json (the transcript of an
// extraction gives no reason).
std::string NotArchiveReason(pak::HeaderVerdict verdict, const pak::TPAKHeader& header,
                             uint64_t file_size);
// Why a directory is damaged, from what its reader could tell; "" when it
// could tell nothing.
std::string DamagedDirectoryReason(uint64_t missing_bytes);
// " (REASON)" after a line's text, or nothing for "".
std::string WithReason(const std::string& reason);
// The word that ends an entry's line when extracting (into files or to
// standard output); `shown_backup_name` is the outcome's backup_name made
// fit to show.
std::string OutcomeText(const extract::EntryOutcome& outcome, uint32_t size,
                        const std::string& shown_backup_name = "");
// The same when testing: "ok" for what would be extracted in full.
std::string TestOutcomeText(const extract::EntryOutcome& outcome, uint32_t size);
// Whether an entry with this outcome went through: done, a folder, or a
// file kept as the user asked.
bool WentThrough(const extract::EntryOutcome& outcome);

}  // namespace extractor

#endif  // QUORVANE_EXTRACTOR_TRANSCRIPT_H_
