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

std::string NotArchiveReason(pak::HeaderVerdict verdict, const pak::TPAKHeader& header,
                             uint64_t file_size) {
  using pak::HeaderVerdict;
  switch (verdict) {
    case HeaderVerdict::kShorterThanHeader:
      return "shorter than a header: " + std::to_string(file_size) + " of " +
             std::to_string(pak::kHeaderSize) + " bytes";
    case HeaderVerdict::kUnknownMethod:
      return "a method byte of " + std::to_string(header.Method);
    case HeaderVerdict::kDirectoryPastEnd:
      return "the directory starts " + std::to_string(header.DirOffset - file_size) +
             " bytes past the end of the file";
    case HeaderVerdict::kArchive:
      break;
  }
  return std::string();
}

std::string DamagedDirectoryReason(uint64_t missing_bytes) {
  if (missing_bytes == 0) return std::string();
  return "cut short: the directory ends at least " + std::to_string(missing_bytes) +
         " bytes past the end of the file";
}

std::string WithReason(const std::string& reason) {
  return reason.empty() ? std::string() : " (" + reason + ")";
}

std::string OutcomeText(const extract::EntryOutcome& outcome, uint32_t size,
                        const std::string& shown_backup_name) {
  using extract::EntryOutcomeKind;
  switch (outcome.kind) {
    case EntryOutcomeKind::kDone:
      if (outcome.backup_name.empty()) return "done";
      return "done. old file renamed to " + shown_backup_name;
    case EntryOutcomeKind::kFolder:
      return "directory. skip";
    case EntryOutcomeKind::kUnsafePath:
      return "unsafe path. skip";
    case EntryOutcomeKind::kDamaged:
      return "damaged data. " + std::to_string(outcome.written) + " of " + std::to_string(size) +
             (outcome.old_kept ? " bytes. old file kept" : " bytes written");
    case EntryOutcomeKind::kWriteError:
      return "write error. " + outcome.reason;
    case EntryOutcomeKind::kExists:
      return "exists. skip";
    case EntryOutcomeKind::kFatal:
      break;
  }
  return std::string();
}

std::string TestOutcomeText(const extract::EntryOutcome& outcome, uint32_t size) {
  using extract::EntryOutcomeKind;
  switch (outcome.kind) {
    case EntryOutcomeKind::kDone:
    case EntryOutcomeKind::kFolder:
      return "ok";
    case EntryOutcomeKind::kDamaged:
      return "damaged data. " + std::to_string(outcome.written) + " of " + std::to_string(size) +
             " bytes";
    default:
      return OutcomeText(outcome, size);
  }
}

bool WentThrough(const extract::EntryOutcome& outcome) {
  using extract::EntryOutcomeKind;
  return outcome.kind == EntryOutcomeKind::kDone || outcome.kind == EntryOutcomeKind::kFolder ||
         outcome.kind == EntryOutcomeKind::kExists;
}

}  // namespace extractor
