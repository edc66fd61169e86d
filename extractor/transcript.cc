/*
 * Composes the texts of a run's transcript as plain strings; nothing is printed or kept here. The
 * one-line texts come back without a line end, which whoever writes them adds, while the help text
 * carries its own. Arguments are inserted unchanged, so a caller makes them fit to show first.
 */
#include "extractor/transcript.h"

#include "console/option_reader.h"
#include "console/shared_texts.h"
#include "extractor/options.h"

namespace extractor {

std::string BannerLine() {
  return std::string("Dolmrath PAK Archives Extractor v1.0 by Tarnquill [") + console::kWebAddress +
         "]";
}

std::string UsageLine() {
  return "Usage: Quorvane <filename or filemask> - extract files from archive";
}

// The option lines are generated from ExtractorOptions(), but the lines around them are fixed
// text: the exit codes here have to be kept in step with ExitCode by hand.
std::string HelpText() {
  return "Usage: quorvane [options] NAME... - extract files from archives\r\n"
         "  NAME is an archive's file name or a mask (* and ? in its last part); each archive\r\n"
         "  NAME.EXT is unpacked into the folder NAME\r\n" +
         console::OptionsHelp(ExtractorOptions(), 22, 4) +
         "  --                  every later argument is a name (one starting with -, too);\r\n"
         "                      short options bundle: -tq is -t -q, -iPAT is -i PAT\r\n"
         "Exit codes: 0 all done, 1 stopped early or wrong command line, 2 something not\r\n"
         "done in full, 3 no archive found\r\n";
}

std::string VersionLine() { return "quorvane 1.0"; }

std::string UsageErrorLine(const std::string& error) { return "Error: " + error; }

std::string NoMatchLine(const std::string& argument) { return "0 files found (" + argument + ")"; }

std::string PatternMatchedNothingLine(const std::string& pattern) {
  return "Pattern '" + pattern + "' matched no entry";
}

}  // namespace extractor
