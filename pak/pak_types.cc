#include "pak/pak_types.h"

namespace pak {

const char* MethodName(uint8_t method) { return method == kMethodZlib ? "zlib" : "store"; }

}  // namespace pak
