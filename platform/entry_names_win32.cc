#include "platform/entry_names.h"
#include "platform/windows_names.h"

namespace platform {

std::string_view PathSeparators() { return kWindowsSeparators; }

bool MisdirectsWrite(std::string_view path) { return MisdirectsOnWindows(path); }

}  // namespace platform
