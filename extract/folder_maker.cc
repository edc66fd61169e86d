#include "extract/folder_maker.h"

#include <optional>
#include <string_view>
#include <utility>

#include "platform/entry_names.h"

namespace extract {

namespace {

// What a remembered folder takes besides its key's and reason's bytes: the
// map's node and bucket, and the strings' own room.
constexpr size_t kFolderCost = 160;

}  // namespace

FolderMaker::FolderMaker(MakeOneFolder make_one, size_t memory_limit)
    : make_one_(std::move(make_one)), memory_limit_(memory_limit) {}

void FolderMaker::Forget() {
  std::unordered_map<std::string, Folder>().swap(folders_);
  memory_ = 0;
  next_id_ = 1;
}

bool FolderMaker::IsLink(Folder& folder, const std::string& folder_path) {
  if (!folder.looked_at) {
    const std::optional<platform::PlaceInfo> there = platform::LookAtPlace(folder_path);
    folder.link = !there || there->file_or_link;
    folder.looked_at = true;
  }
  return folder.link;
}

FolderMaker::PathFolders FolderMaker::MakePathDirs(const std::string& path, size_t links_from) {
  // Forgetting only between paths keeps the ids of one path's folders valid.
  if (memory_ > memory_limit_) Forget();
  PathFolders result;
  const std::string_view separators = platform::PathSeparators();
  uint32_t parent = 0;
  // Once a folder of this path is not remembered, none inside it can be
  // found, nor remembered without it.
  bool remembering = true;
  Folder unremembered;
  folder_path_.clear();
  platform::ForEachFolderOnPath(path, separators, [&](size_t start, size_t end) {
    const std::string_view name(path.data() + start, end - start);
    key_.assign(reinterpret_cast<const char*>(&parent), sizeof parent);
    key_.append(name);
    const auto found = remembering ? folders_.find(key_) : folders_.end();
    Folder* folder = found != folders_.end() ? &found->second : nullptr;
    if (folder == nullptr) {
      // Grown, not copied, from one folder to the next: a path of many
      // folders costs its length once. Asked without its final separator:
      // Windows takes a file's name with one for no name at all.
      folder_path_.append(path, folder_path_.size(), end - folder_path_.size());
      Folder asked{next_id_++, make_one_(folder_path_)};
      remembering = remembering && memory_ <= memory_limit_;
      if (remembering) {
        memory_ += kFolderCost + key_.size() + asked.result.message.size();
        folder = &folders_.emplace(key_, std::move(asked)).first->second;
      } else {
        unremembered = std::move(asked);
        folder = &unremembered;
      }
    }
    if (folder->result.Is(platform::FolderMade::kFailed)) {
      result.standing = false;
      result.error = folder->result.message;
      result.error_number = folder->result.error_number;
      return false;
    }
    if (end > links_from && folder->result.Is(platform::FolderMade::kFound)) {
      if (!folder->looked_at) folder_path_.assign(path, 0, end);
      if (IsLink(*folder, folder_path_)) {
        result.link_ahead = true;
        return false;
      }
    }
    parent = folder->id;
    return true;
  });
  return result;
}

}  // namespace extract
