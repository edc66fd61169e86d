#include "console/shared_texts.h"

#include "pak/pak_types.h"

namespace console {

const char* MethodName(uint8_t method) { return method == pak::kMethodZlib ? "zlib" : "store"; }

std::string MethodText(uint8_t method) { return std::string(" (") + MethodName(method) + ")"; }

std::string ProgressText(int64_t number, int64_t count, const std::string& name) {
  return "[" + std::to_string(number) + "/" + std::to_string(count) + "] " + name + "...";
}

}  // namespace console
