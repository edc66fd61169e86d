// Makes the folders along entry paths, asking the system for each folder
// at most once per archive: an archive of many files in few folders would
// otherwise ask for every folder again for every entry.
#ifndef QUORVANE_EXTRACT_FOLDER_MAKER_H_
#define QUORVANE_EXTRACT_FOLDER_MAKER_H_

#include <string>
#include <unordered_set>

namespace extract {

class FolderMaker {
 public:
  // Does what MakePathDirs does (see entry_path.h), skipping the folders
  // already standing. A path is remembered once something stands there,
  // folder or not: extracting never removes a folder, and never turns
  // anything into one except by making it, so asking again would change
  // nothing. A folder that could not be made is asked for again next time.
  void MakePathDirs(const std::string& path);

 private:
  std::unordered_set<std::string> standing_;
};

}  // namespace extract

#endif  // QUORVANE_EXTRACT_FOLDER_MAKER_H_
