/*
 * Builds the packer's messages as strings and writes nothing itself. The one-line texts come back
 * without a line end, which the caller's console adds, while the help text carries its own. File
 * names are inserted as given, so callers pass them already made fit to show.
 */
#include "packer/pack_transcript.h"

#include "console/option_reader.h"
#include "console/pack_words.h"
#include "console/shared_texts.h"
#include "packer/pack_options.h"
#include "pak/pak_types.h"

namespace packer {

std::string PackBannerLine() {
  return std::string("Dolmrath PAK Archives Packer v") + kPackerVersion + " [" +
         console::kWebAddress + "]";
}

std::string VersionLine() { return std::string("quorvane-pack ") + kPackerVersion; }

std::string HelpText() {
  return "Usage: quorvane-pack [options] ARCHIVE FOLDER - pack every file and folder under "
         "FOLDER into ARCHIVE\r\n"
         "       quorvane-pack --diff OLD FOLDER - show what differs between FOLDER and the "
         "archive OLD\r\n" +
         console::OptionsHelp(PackerOptions(), 15, 0);
}

std::string UsageErrorLine(const std::string& error) { return "Error: " + error; }

std::string PackArchiveLine(const std::string& archive, uint8_t method) {
  return "Archive: " + archive + console::MethodText(method);
}

std::string BaseLine(const char* start, const std::string& base,
                     const platform::Outcome<core::BaseArchive::Status>& opened, uint8_t method) {
  // A refused archive gets the reason in place of the method, so `method` counts only when the
  // status is kOpened.
  if (!opened.Is(core::BaseArchive::Status::kOpened)) {
    return start + base + console::BaseRefusalWords(opened);
  }
  return start + base + console::MethodText(method);
}

// The test is whether a count was given, not whether it is zero: a run with an old archive that
// reused nothing still ends in ", 0 unchanged", and one without an old archive says nothing of it.
std::string WrittenLine(const std::string& archive, uint64_t packed, uint64_t total,
                        std::optional<uint64_t> unchanged) {
  return "Archive: " + archive + " written. " + std::to_string(packed) + " of " +
         std::to_string(total) + " entries" +
         (unchanged ? ", " + std::to_string(*unchanged) + " unchanged" : "");
}

std::string DiffSummaryLine(const std::string& base, const std::string& folder,
                            const core::DiffCounts& counts) {
  const std::string unchanged = std::to_string(counts.unchanged) + " unchanged";
  const std::string differences = std::to_string(counts.added) + " added, " +
                                  std::to_string(counts.removed) + " removed, " +
                                  std::to_string(counts.changed) + " changed, " + unchanged;
  // Unreadable entries are tested first, because with them neither "matches" nor "differs" would
  // cover the whole folder. With 0 added, 0 removed, 0 changed and 1 unreadable, the line says
  // "not compared in full".
  if (counts.unreadable != 0) {
    return "Archive: " + base + " not compared in full. " + differences + ", " +
           std::to_string(counts.unreadable) + " unreadable";
  }
  if (counts.added + counts.removed + counts.changed != 0) {
    return "Archive: " + base + " differs. " + differences;
  }
  return "Archive: " + base + " matches " + folder + ". " + unchanged;
}

}  // namespace packer
