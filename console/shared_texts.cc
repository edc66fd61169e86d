#include "console/shared_texts.h"

#include "pak/pak_types.h"

namespace console {

const char* MethodName(uint8_t method) { return method == pak::kMethodZlib ? "zlib" : "store"; }

std::string MethodText(uint8_t method) { return std::string(" (") + MethodName(method) + ")"; }

std::string ProgressText(int64_t number, int64_t count, const std::string& name) {
  return "[" + std::to_string(number) + "/" + std::to_string(count) + "] " + name + "...";
}

std::string ReaderGoneLine(const std::string& program, const std::string& reason) {
  return program + ": standard output closed (" + reason + ")";
}

void ReportReaderGone(Console& errors, const std::string& program, const std::string& reason) {
  errors.Flush();
  if (!errors.AtLineStart()) errors.EndLine();
  errors.Line(ReaderGoneLine(program, reason));
  errors.Flush();
}

}  // namespace console
