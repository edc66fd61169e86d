#include "console/shared_texts.h"

#include "pak/pak_types.h"
#include "platform/process.h"

namespace console {

const char* MethodName(uint8_t method) { return method == pak::kMethodZlib ? "zlib" : "store"; }

std::string MethodText(uint8_t method) { return std::string(" (") + MethodName(method) + ")"; }

std::string ProgressText(int64_t number, int64_t count, const std::string& name) {
  return "[" + std::to_string(number) + "/" + std::to_string(count) + "] " + name + "...";
}

std::string StdoutFailedLine(const std::string& program, const std::string& reason) {
  if (platform::IsReaderGone(reason)) return program + ": standard output closed (" + reason + ")";
  return program + ": cannot write to standard output (" + reason + ")";
}

void ReportStdoutFailed(Console& errors, const std::string& program, const std::string& reason) {
  errors.Flush();
  if (!errors.AtLineStart()) errors.EndLine();
  errors.Line(StdoutFailedLine(program, reason));
  errors.Flush();
}

}  // namespace console
