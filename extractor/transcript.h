// The texts of the transcript. Every line ends with CR LF, written by the
// console; an entry's line is its progress text followed by its outcome.
#ifndef QUORVANE_EXTRACTOR_TRANSCRIPT_H_
#define QUORVANE_EXTRACTOR_TRANSCRIPT_H_

#include <string>

#include "console/entry_words.h"

namespace extractor {

inline constexpr char kArchiveStart[] = "Archive: ";
inline const std::string kNotArchive = std::string(" ") + console::kNotArchive;
inline constexpr char kCannotOpen[] = "cannot open. ";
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
}  // namespace extractor

#endif  // QUORVANE_EXTRACTOR_TRANSCRIPT_H_
