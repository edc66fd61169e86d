/*
 * Builds the lines as plain strings; only ReportStdoutFailed writes, and it writes to the error
 * console, since standard output is what failed.
 */
#include "console/shared_texts.h"

#include "pak/pak_types.h"
#include "platform/process.h"

namespace console {

// Every value but kMethodZlib reads as "store", unknown ones included.
const char* MethodName(uint8_t method) { return method == pak::kMethodZlib ? "zlib" : "store"; }

std::string MethodText(uint8_t method) { return std::string(" (") + MethodName(method) + ")"; }

std::string ProgressText(int64_t number, int64_t count, const std::string& name) {
  return "[" + std::to_string(number) + "/" + std::to_string(count) + "] " + name + "...";
}

std::string StdoutFailedLine(const std::string& program, const OutputFailedError& failed) {
  const std::string what = platform::IsReaderGone(failed.error_number)
                               ? ": standard output closed ("
                               : ": cannot write to standard output (";
  return program + what + failed.reason + ")";
}

void ReportStdoutFailed(Console& errors, const std::string& program,
                        const OutputFailedError& failed) {
  errors.Flush();
  if (!errors.AtLineStart()) errors.EndLine();
  errors.Line(StdoutFailedLine(program, failed));
  // Flushed here because these are the run's last words.
  errors.Flush();
}

}  // namespace console
