#include "platform/entry_names.h"

namespace platform {

std::string_view PathSeparators() { return "/"; }

bool MisdirectsWrite(std::string_view) { return false; }

}  // namespace platform
