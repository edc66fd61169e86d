#include "platform/entry_names.h"

#include "platform/windows_names.h"

namespace platform {

namespace {

bool HasDotDotComponent(std::string_view path) {
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find_first_of(PathSeparators(), start);
    const std::string_view component = path.substr(
        start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (component == "..") return true;
    if (slash == std::string_view::npos) return false;
    start = slash + 1;
  }
}

}  // namespace

bool IsUnsafeEntryName(std::string_view name) {
  const std::string_view seen_by_system = name.substr(0, name.find('\0'));
  return HasDotDotComponent(name) || HasDotDotComponent(seen_by_system) ||
         MisdirectsWrite(seen_by_system);
}

bool IsPortableEntryName(std::string_view name) {
  return !IsUnsafeEntryName(name) && !MisdirectsOnWindows(name) &&
         name.find('\\') == std::string_view::npos;
}

}  // namespace platform
