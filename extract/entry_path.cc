/*
 * Tells which entry names could lead a write astray, and makes the folders along a path.
 * MakePathDirs checks nothing itself, so a name must pass IsUnsafeEntryName before its path is
 * made.
 */
#include "extract/entry_path.h"

#include "platform/entry_names.h"
#include "platform/file_system.h"

namespace extract {

namespace {

bool HasDotDotComponent(std::string_view path) {
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find_first_of(platform::PathSeparators(), start);
    const std::string_view component = path.substr(
        start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (component == "..") return true;
    if (slash == std::string_view::npos) return false;
    start = slash + 1;
  }
}

}  // namespace

bool IsUnsafeEntryName(std::string_view name) {
  // Both forms are checked because "..\0x" is no ".." component as a whole, yet the system sees
  // "..".
  const std::string_view seen_by_system = name.substr(0, name.find('\0'));
  return HasDotDotComponent(name) || HasDotDotComponent(seen_by_system) ||
         platform::MisdirectsWrite(seen_by_system);
}

long FindSlash(long start, const std::string& path) {
  if (start < 1) start = 1;
  const size_t found =
      path.find_first_of(platform::PathSeparators(), static_cast<size_t>(start - 1));
  return found == std::string::npos ? -1 : static_cast<long>(found) + 1;
}

void MakePathDirs(const std::string& path) {
  // Being 1-based, p is also the length up to and including the separator: "a/b/c" gives 2 and 4,
  // making "a/" and "a/b/".
  for (long p = FindSlash(1, path); p != -1; p = FindSlash(p + 1, path)) {
    platform::MakeFolder(path.substr(0, static_cast<size_t>(p)));
  }
}

}  // namespace extract
