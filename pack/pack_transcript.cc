/*
 * Builds the packer's messages from values the caller has already made fit to show. The one-line
 * texts carry no line end, since the caller prints them with the console's Line; the help text
 * spans several lines and carries its own.
 */
#include "pack/pack_transcript.h"

#include "console/shared_texts.h"
#include "pak/pak_types.h"

namespace pack {

std::string PackBannerLine() {
  // Starts from a std::string because two character arrays cannot be joined with "+".
  return std::string("Dolmrath PAK Archives Packer v") + kPackerVersion + " [" +
         console::kWebAddress + "]";
}

std::string VersionLine() { return std::string("quorvane-pack ") + kPackerVersion; }

std::string HelpText() {
  return "Usage: quorvane-pack [options] ARCHIVE FOLDER - pack every file and folder under "
         "FOLDER into ARCHIVE\r\n"
         "  --zlib       compress every file (the default)\r\n"
         "  --store      store every file as it is\r\n"
         "  --level N    zlib level, 0 (fastest) to 9 (smallest); 6 by default\r\n"
         "  --help       show this text\r\n"
         "  --version    show the version\r\n";
}

std::string UsageErrorLine(const std::string& error) { return "Error: " + error; }

std::string PackArchiveLine(const std::string& archive, uint8_t method) {
  // Nothing here puts a space after the name, so MethodText has to bring it.
  return "Archive: " + archive + console::MethodText(method);
}

std::string WrittenLine(const std::string& archive, uint64_t packed, uint64_t total) {
  return "Archive: " + archive + " written. " + std::to_string(packed) + " of " +
         std::to_string(total) + " entries";
}

std::string NotWrittenLine(const std::string& archive, const std::string& reason) {
  // An empty reason drops the ". " as well, so the line ends at "not written".
  return "Archive: " + archive + " not written" + (reason.empty() ? "" : ". " + reason);
}

}  // namespace pack
