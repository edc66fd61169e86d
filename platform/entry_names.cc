/*
 * Turns entry names into paths below an output folder and decides which names may be extracted or
 * packed. PlaceOfEntry and WrittenPath cut the name at its first 0 byte before they look at
 * separators, and their short forms use this system's separators. The packing check splits at "/"
 * on every system and finishes with the extraction check, so a name it accepts is also one this
 * system would extract.
 */
#include "platform/entry_names.h"

#include <algorithm>

#include "platform/seen_by_system.h"
#include "platform/windows_names.h"

namespace platform {

namespace {

// The search for ".." is a quick way out for ordinary names. A name such as "a..b" passes it but
// is cleared by the comparison of whole components.
bool HasDotDotComponent(std::string_view path) {
  if (path.find("..") == std::string_view::npos) return false;
  size_t start = 0;
  for (;;) {
    const size_t slash = FindSeparator(path, PathSeparators(), start);
    const std::string_view component = path.substr(
        start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (component == "..") return true;
    if (slash == std::string_view::npos) return false;
    start = slash + 1;
  }
}

}  // namespace

size_t FindSeparator(std::string_view path, std::string_view separators, size_t start) {
  return separators.size() == 1 ? path.find(separators.front(), start)
                                : path.find_first_of(separators, start);
}

size_t FindLastSeparator(std::string_view path, std::string_view separators) {
  return separators.size() == 1 ? path.rfind(separators.front()) : path.find_last_of(separators);
}

std::string PlaceOfEntry(std::string_view name, std::string_view separators) {
  const std::string_view seen_by_system = SeenBySystem(name);
  std::string place;
  size_t start = 0;
  // With "/" as separator, "./a//b/" gives "a/b" here, and the step after the loop restores the
  // final "/". A name of separators alone gives "/".
  while (start < seen_by_system.size()) {
    size_t end = FindSeparator(seen_by_system, separators, start);
    if (end == std::string_view::npos) end = seen_by_system.size();
    const std::string_view component = seen_by_system.substr(start, end - start);
    if (!component.empty() && component != ".") {
      if (!place.empty()) place += '/';
      place += component;
    }
    start = end + 1;
  }
  if (!seen_by_system.empty() && separators.find(seen_by_system.back()) != std::string_view::npos) {
    place += '/';
  }
  return place;
}

std::string PlaceOfEntry(std::string_view name) { return PlaceOfEntry(name, PathSeparators()); }

std::string WrittenPath(std::string_view name, std::string_view separators) {
  std::string_view path = SeenBySystem(name);
  const size_t last_separator = FindLastSeparator(path, separators);
  const size_t last_start = last_separator == std::string_view::npos ? 0 : last_separator + 1;
  // Only a last component that is exactly "." is cut: "e/." becomes "e/", while "e/.b" stays
  // whole.
  if (path.substr(last_start) == ".") path.remove_suffix(1);
  return std::string(path);
}

std::string WrittenPath(std::string_view name) { return WrittenPath(name, PathSeparators()); }

bool ForEachFolderOnPath(std::string_view path, std::string_view separators,
                         const std::function<bool(size_t start, size_t end)>& folder) {
  // For "a//./b/c" the callback gets (0, 1) for "a" and (5, 6) for "b"; "c" has no separator after
  // it.
  for (size_t start = 0, end = FindSeparator(path, separators); end != std::string_view::npos;
       start = end + 1, end = FindSeparator(path, separators, start)) {
    const std::string_view name = path.substr(start, end - start);
    if (name.empty() || name == ".") continue;
    if (!folder(start, end)) return false;
  }
  return true;
}

bool IsUnsafeEntryName(std::string_view name) {
  const std::string_view seen_by_system = SeenBySystem(name);
  // Both forms are needed: a 0 byte after ".." hides that component in the whole name but not in
  // the cut one, and a ".." further on is visible only in the whole name.
  return HasDotDotComponent(name) || HasDotDotComponent(seen_by_system) ||
         MisdirectsWrite(seen_by_system);
}

NameFault PackedNameFault(std::string_view name) {
  if (name.empty()) return NameFault::kEmpty;
  if (name.find('\0') != std::string_view::npos) return NameFault::kZeroByte;
  if (name.find('\\') != std::string_view::npos) return NameFault::kBackslash;
  if (name.front() == '/') return NameFault::kAbsolute;
  // A folder's name ends in "/": no component follows it.
  const std::string_view components = name.back() == '/' ? name.substr(0, name.size() - 1) : name;
  size_t start = 0;
  // The bound includes the end so that an empty last component is seen: "a//" loses one "/" and
  // becomes "a/", and the pass at start 2 finds the empty component.
  while (start <= components.size()) {
    const size_t end = std::min(components.find('/', start), components.size());
    const std::string_view component = components.substr(start, end - start);
    if (component.empty()) return NameFault::kEmptyComponent;
    if (component == ".") return NameFault::kDotComponent;
    if (component == "..") return NameFault::kDotDotComponent;
    start = end + 1;
  }
  if (MisdirectsOnWindows(name)) return NameFault::kWindowsMisreads;
  // Whatever else this system's extractor refuses.
  if (IsUnsafeEntryName(name)) return NameFault::kDotDotComponent;
  return NameFault::kNone;
}

bool IsPortableEntryName(std::string_view name) {
  return PackedNameFault(name) == NameFault::kNone;
}

}  // namespace platform
