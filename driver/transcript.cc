#include "driver/transcript.h"

#include "pak/pak_types.h"

namespace driver {

std::string BannerLine() {
  return std::string("Dolmrath PAK Archives Extractor v1.0 by Tarnquill [") + kWebAddress + "]";
}

std::string UsageLine() {
  return "Usage: Quorvane <filename or filemask> - extract files from archive";
}

std::string NoMatchLine(const std::string& argument) { return "0 files found (" + argument + ")"; }

std::string MethodText(uint8_t method) { return std::string(" (") + pak::MethodName(method) + ")"; }

std::string ProgressText(int64_t number, int64_t count, const std::string& name) {
  return "[" + std::to_string(number) + "/" + std::to_string(count) + "] " + name + "...";
}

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
    case EntryOutcomeKind::kFatal:
      break;
  }
  return std::string();
}

}  // namespace driver
