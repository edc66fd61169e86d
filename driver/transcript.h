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
std::string UsageLine();
std::string NoMatchLine(const std::string& argument);
// The word that ends an entry's line.
std::string OutcomeText(const extract::EntryOutcome& outcome, uint32_t size);

}  // namespace driver

#endif  // QUORVANE_DRIVER_TRANSCRIPT_H_
