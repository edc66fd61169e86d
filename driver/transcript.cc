/*
 * Builds the transcript's texts as plain strings without line ends, which the console adds.
 */
#include "driver/transcript.h"

#include "console/shared_texts.h"

namespace driver {

std::string BannerLine() {
  return std::string("Dolmrath PAK Archives Extractor v1.0 by Tarnquill [") + console::kWebAddress +
         "]";
}

std::string UsageLine() {
  return "Usage: Quorvane <filename or filemask> - extract files from archive";
}

std::string NoMatchLine(const std::string& argument) { return "0 files found (" + argument + ")"; }

// `size` is the entry's full size from the directory and is used only for damaged data: 100 bytes
// written of 250 gives "damaged data. 100 of 250 bytes written".
std::string OutcomeText(const extract::EntryOutcome& outcome, uint32_t size) {
  using extract::EntryOutcomeKind;
  switch (outcome.kind) {
    case EntryOutcomeKind::kDone:
      return "done";
    case EntryOutcomeKind::kFolder:
      return "directory. skip";
    case EntryOutcomeKind::kUnsafePath:
      return "unsafe path. skip";
    case EntryOutcomeKind::kDamaged:
      return "damaged data. " + std::to_string(outcome.written) + " of " + std::to_string(size) +
             " bytes written";
    case EntryOutcomeKind::kWriteError:
      return "write error. " + outcome.reason;
    // A fatal outcome has no text of its own: ExtractEntries returns before asking for one, and
    // here it gives an empty string.
    case EntryOutcomeKind::kFatal:
      break;
  }
  return std::string();
}

}  // namespace driver
