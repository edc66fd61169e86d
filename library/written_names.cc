/*
 * Checks each new entry name against those already kept, and words the reason when it must be
 * refused. Refusal changes nothing, so a caller asks it first and calls Add only after an empty
 * answer; Add itself checks nothing. Both work on paths without a folder's closing slash, so "a"
 * and "a/" meet as the same key.
 */
#include "library/written_names.h"

#include "platform/entry_names.h"

namespace quorvane {

namespace {

const char* FaultText(platform::NameFault fault) {
  switch (fault) {
    case platform::NameFault::kNone:
      break;
    case platform::NameFault::kEmpty:
      return "an entry needs a name";
    case platform::NameFault::kZeroByte:
      return "a name cannot hold a 0 byte";
    case platform::NameFault::kBackslash:
      return "a name cannot hold \"\\\", a separator on Windows";
    case platform::NameFault::kAbsolute:
      return "a name cannot start with \"/\"";
    case platform::NameFault::kEmptyComponent:
      return "a name cannot hold an empty component (\"//\")";
    case platform::NameFault::kDotComponent:
      return "a name cannot hold a \".\" component";
    case platform::NameFault::kDotDotComponent:
      return "a name cannot hold a \"..\" component";
    case platform::NameFault::kWindowsMisreads:
      return "Windows would take this name for another (a device, a drive, a stream or a name "
             "it trims)";
  }
  return "";
}

}  // namespace

// Tries each prefix that ends before a slash, shortest first: for "a/b/c.txt" it looks up "a",
// then "a/b", but not the whole path. The result is a view into `path`, so that string must
// outlive it.
std::string_view WrittenNames::FileAbove(std::string_view path) const {
  for (size_t slash = path.find('/'); slash != std::string_view::npos;
       slash = path.find('/', slash + 1)) {
    const std::string_view folder = path.substr(0, slash);
    if (files_.count(std::string(folder)) != 0) return folder;
  }
  return {};
}

std::string WrittenNames::Refusal(std::string_view name, bool folder) const {
  const platform::NameFault fault = platform::PackedNameFault(name);
  if (fault != platform::NameFault::kNone) return FaultText(fault);
  // back() needs at least one character, so an empty name has to be refused by the fault check
  // above.
  const bool folder_form = name.back() == '/';
  if (!folder && folder_form) return "a file's name cannot end in \"/\"";
  const std::string path(folder_form ? name.substr(0, name.size() - 1) : name);
  const std::string_view file_above = FileAbove(path);
  if (!file_above.empty()) {
    return "the archive holds a file \"" + std::string(file_above) +
           "\" where this name needs a folder";
  }
  if (folder) {
    // Looks in folder_entries_, not folders_: after "a/b.txt" the folder "a" is only implied, so
    // "a/" may still be added, once.
    if (folder_entries_.count(path) != 0) return "the archive holds this name already";
    if (files_.count(path) != 0) return "the archive holds a file of this name";
  } else {
    if (files_.count(path) != 0) return "the archive holds this name already";
    if (folders_.count(path) != 0) return "the archive holds a folder of this name";
  }
  return "";
}

void WrittenNames::Add(std::string_view name, bool folder) {
  // The last character is dropped unchecked, so a folder's name must end in "/".
  const std::string path(folder ? name.substr(0, name.size() - 1) : name);
  for (size_t slash = path.find('/'); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    folders_.insert(path.substr(0, slash));
  }
  if (folder) {
    folders_.insert(path);
    folder_entries_.insert(path);
  } else {
    files_.insert(path);
  }
}

}  // namespace quorvane
