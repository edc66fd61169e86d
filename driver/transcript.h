// The texts of the transcript. Every line ends with CR LF, written by the
// console; an entry's line is its progress text followed by its outcome.
#ifndef QUORVANE_DRIVER_TRANSCRIPT_H_
#define QUORVANE_DRIVER_TRANSCRIPT_H_

#include <cstdint>
#include <string>

#include "extract/entry_extractor.h"

namespace driver {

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
// The word that ends an entry's line when extracting (into files or to
// standard output).
std::string OutcomeText(const extract::EntryOutcome& outcome, uint32_t size);
// The same when testing: "ok" for what would be extracted in full.
std::string TestOutcomeText(const extract::EntryOutcome& outcome, uint32_t size);
// Whether an entry with this outcome went through: done, a folder, or a
// file kept as the user asked.
bool WentThrough(const extract::EntryOutcome& outcome);

}  // namespace driver

#endif  // QUORVANE_DRIVER_TRANSCRIPT_H_
