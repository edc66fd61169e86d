/*
 * Walks a folder into a flat, sorted list of entries-to-be that callers then narrow and judge
 * before any file's bytes are read. CollectSources builds the list, LeaveOutArchive and
 * StoreNamesInCodePage1252 change it in place, and LeftOutBeforeReading judges one entry. Renaming
 * has to come before that judgement, since it is what clears name_fits. It leaves path alone, so a
 * file is still read under the system's name.
 */
#include "core/source_tree.h"

#include <algorithm>
#include <utility>

#include "platform/entry_names.h"
#include "platform/file_system.h"
#include "platform/process.h"
#include "platform/temporary_files.h"
#include "text/code_page_1252.h"

namespace core {

namespace {

// By the bytes of their names: the same tree always gives the same list.
void SortByName(std::vector<PackSource>& sources) {
  std::sort(sources.begin(), sources.end(),
            [](const PackSource& a, const PackSource& b) { return a.name < b.name; });
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

// Keeps a list of pending folders instead of recursing. Only a failure to list the root is
// returned; a failing subfolder keeps the reason in its own entry and the walk goes on.
platform::Status CollectSources(const std::string& folder, std::vector<PackSource>& sources) {
  sources.clear();
  const std::string root = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  std::vector<platform::FolderEntry> listing;
  platform::Status listed = platform::ListFolder(root.empty() ? "." : root, listing);
  if (!listed.ok()) return listed;

  // Folders still to list, as their places in `sources`.
  std::vector<size_t> pending;
  std::string prefix;
  for (;;) {
    for (platform::FolderEntry& found : listing) {
      PackSource source;
      source.name = prefix + found.name;
      source.kind = found.kind;
      source.size = found.size;
      if (found.kind == platform::EntryKind::kFolder) {
        source.name += '/';
        // Taken before the push_back below, so it is this entry's own place; a pointer would not
        // survive the vector growing.
        pending.push_back(sources.size());
      }
      source.path = root + source.name;
      sources.push_back(std::move(source));
    }
    if (pending.empty()) break;
    PackSource& subfolder = sources[pending.back()];
    pending.pop_back();
    prefix = subfolder.name;
    listed = platform::ListFolder(subfolder.path, listing);
    if (!listed.ok()) {
      subfolder.error = std::move(listed.message);
      subfolder.error_number = listed.error_number;
      // Whatever the failed call left must not be added under the new prefix.
      listing.clear();
    }
  }
  SortByName(sources);
  return platform::Done();
}

void LeaveOutArchive(const std::string& archive, std::vector<PackSource>& sources) {
  // With no separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole string is the
  // base name.
  const std::string base_name = archive.substr(archive.find_last_of("/\\") + 1);
  sources.erase(std::remove_if(sources.begin(), sources.end(),
                               [&](const PackSource& source) {
                                 return source.kind == platform::EntryKind::kFile &&
                                        EndsWith(source.name, base_name) &&
                                        platform::SameFile(source.path, archive);
                               }),
                sources.end());
}

bool IsLeftoverTemporary(const PackSource& source) {
  return source.kind == platform::EntryKind::kFile &&
         platform::IsTemporaryFileName(source.name.substr(source.name.find_last_of('/') + 1));
}

bool NameGoesIn(const PackSource& source) {
  return source.name_fits && platform::IsPortableEntryName(source.name);
}

void StoreNamesInCodePage1252(std::vector<PackSource>& sources) {
  if (!platform::FileNamesAreUtf8()) return;
  for (PackSource& source : sources) {
    std::string stored;
    if (text::Utf8ToCp1252(source.name, stored)) {
      if (stored != source.name) source.system_name = std::exchange(source.name, stored);
    } else {
      source.name_fits = false;
    }
  }
  // The stored bytes can order differently: "é" is C3 A9 in UTF-8 and sorts before "€" (E2 82 AC),
  // but in the code page E9 sorts after 80.
  SortByName(sources);
}

// The order of the tests decides which reason is reported: a link whose name does not fit the code
// page ends as kNotInCodePage, not kSymbolicLink.
EntryOutcome LeftOutBeforeReading(const PackSource& source) {
  if (IsLeftoverTemporary(source)) return {EntryEnd::kTemporaryFile};
  if (!source.name_fits) return {EntryEnd::kNotInCodePage};
  if (!platform::IsPortableEntryName(source.name)) return {EntryEnd::kUnsafeName};
  switch (source.kind) {
    case platform::EntryKind::kLink:
      return {EntryEnd::kSymbolicLink};
    case platform::EntryKind::kOther:
      return {EntryEnd::kNotAFile};
    case platform::EntryKind::kFolder:
      if (!source.error.empty()) {
        EntryOutcome unreadable{EntryEnd::kCannotRead, source.error};
        unreadable.error_number = source.error_number;
        return unreadable;
      }
      break;
    case platform::EntryKind::kFile:
      break;
  }
  return EntryOutcome{EntryEnd::kPacked};
}

}  // namespace core
