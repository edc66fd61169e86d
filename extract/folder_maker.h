// Makes the folders along entry paths, asking the system for each folder
// at most once per archive: an archive of many files in few folders would
// otherwise ask for every folder again for every entry.
#ifndef QUORVANE_EXTRACT_FOLDER_MAKER_H_
#define QUORVANE_EXTRACT_FOLDER_MAKER_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "platform/file_system.h"

namespace extract {

class FolderMaker {
 public:
  struct PathFolders {
    bool standing = true;  // every folder along the path is a folder now
    std::string error;     // else the system's reason for the first that is not
    int error_number = 0;  // and its error number (see platform/outcome.h)
    // Stopped before a folder that is a symbolic link (see MakePathDirs):
    // the folders from it on are not made.
    bool link_ahead = false;

    platform::Status Failure() const {
      platform::Status failed = platform::Failed(error);
      failed.error_number = error_number;
      return failed;
    }
  };

  // Makes one folder; platform::MakeFolder but in tests.
  using MakeOneFolder = std::function<platform::FolderResult(const std::string& path)>;
  // What is remembered is held to about this many bytes.
  static constexpr size_t kMemoryLimit = 16 << 20;

  explicit FolderMaker(MakeOneFolder make_one = platform::MakeFolder,
                       size_t memory_limit = kMemoryLimit);

  // Creates every folder named along `path`, outermost first: one for each
  // separator (see platform::PathSeparators) that follows a name, named by
  // the text up to it. Text after the last separator is not made a folder;
  // an empty name (a run of separators) and "." name the folder before them
  // again on every system, so they are not asked for. Stops at the first
  // folder that cannot be made: none inside it can be. The work grows with
  // the length of `path`, not its square.
  //
  // Each folder asked for is remembered: one that stands, because
  // extracting never removes a folder; one that could not be made, with its
  // reason, because extracting never removes what stood in its way nor
  // shortens its name (and a folder refused for want of space would leave
  // no room for its files either). So each folder is asked for once per
  // archive, until what is remembered reaches the memory limit: then the
  // rest of that path's folders are not remembered, and before the next
  // path all of it is forgotten, to be asked for again as it comes.
  //
  // With `links_from` a position in `path`: a folder that was there already
  // and whose name ends past that position is looked at once, and where it
  // is a symbolic link (or anything but a plain folder), this path's
  // folders are made no further: from it on they are reached through the
  // link, where another path's may be too. `link_ahead` says so; asked
  // again without `links_from`, the path's folders are made through it.
  PathFolders MakePathDirs(const std::string& path, size_t links_from = std::string::npos);

 private:
  struct Folder {
    uint32_t id = 0;  // its key's first bytes in the keys of the folders in it
    platform::FolderResult result;
    bool looked_at = false;  // whether `link` was asked
    bool link = false;       // found, and not a plain folder
  };

  void Forget();
  // Whether `folder`, found at `folder_path`, is a link, looked at once.
  static bool IsLink(Folder& folder, const std::string& folder_path);

  MakeOneFolder make_one_;
  size_t memory_limit_;
  size_t memory_ = 0;
  uint32_t next_id_ = 1;  // 0 stands for the folder a path starts in
  // By the id of the folder each is in, followed by its name.
  std::unordered_map<std::string, Folder> folders_;
  std::string key_;          // reused for every look-up
  std::string folder_path_;  // the path up to the folder asked for
};

}  // namespace extract

#endif  // QUORVANE_EXTRACT_FOLDER_MAKER_H_
