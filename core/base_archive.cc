/*
 * Loads an archive's directory and indexes it by name for binary search. Open fills the items
 * first, then an index of pointers into them, sorted and cut to one per name, which Find relies
 * on. The file stays open afterwards so that entry data can be read until Close.
 */
#include "core/base_archive.h"

#include <algorithm>

#include "pak/directory_reader.h"
#include "pak/header.h"

namespace core {

namespace {

bool NameBefore(const pak::TPAKItem* a, const pak::TPAKItem* b) { return a->Name < b->Name; }

}  // namespace

platform::Outcome<BaseArchive::Status> BaseArchive::Open(const std::string& path) {
  platform::Outcome<platform::InputFile::OpenStatus> opened = file_.Open(path);
  switch (opened.end) {
    case platform::InputFile::OpenStatus::kFailed:
      return platform::WithReasonOf(Status::kCannotOpen, std::move(opened));
    case platform::InputFile::OpenStatus::kNotAFile:
      return {Status::kNotAnArchive};
    case platform::InputFile::OpenStatus::kOpened:
      break;
  }
  pak::TPAKHeader header;
  if (!pak::CheckHeader(file_, header)) return {Status::kNotAnArchive};
  method_ = header.Method;
  pak::DirectoryResult directory = pak::ReadDirectory(file_, header);
  switch (directory.status) {
    case pak::DirectoryStatus::kLoaded:
      break;
    case pak::DirectoryStatus::kDamaged:
    case pak::DirectoryStatus::kRangeError:
      return {Status::kDamagedDirectory};
    case pak::DirectoryStatus::kOutOfMemory:
      return {Status::kOutOfMemory};
  }
  // Moved into place before any pointer is taken: changing items_ later could leave by_name_
  // dangling.
  items_ = std::move(directory.items);
  by_name_.reserve(items_.size());
  for (const pak::TPAKItem& item : items_) by_name_.push_back(&item);
  // Stable, so that of equal names the later entry comes last and stays.
  std::stable_sort(by_name_.begin(), by_name_.end(), NameBefore);
  const auto later_of_equal = [](const pak::TPAKItem* a, const pak::TPAKItem* b) {
    return a->Name == b->Name;
  };
  // std::unique keeps the first of equal neighbours, so the order is reversed to make that the
  // later entry. For a1, a2, b: reversed b, a2, a1; cut to b, a2; turned back to a2, b.
  std::reverse(by_name_.begin(), by_name_.end());
  by_name_.erase(std::unique(by_name_.begin(), by_name_.end(), later_of_equal), by_name_.end());
  std::reverse(by_name_.begin(), by_name_.end());
  return {Status::kOpened};
}

const pak::TPAKItem* BaseArchive::Find(const std::string& name) const {
  const auto found = std::lower_bound(
      by_name_.begin(), by_name_.end(), name,
      [](const pak::TPAKItem* item, const std::string& wanted) { return item->Name < wanted; });
  // The search gives the first name not below the wanted one, which may be a greater name or the
  // end.
  return found != by_name_.end() && (*found)->Name == name ? *found : nullptr;
}

}  // namespace core
