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
  struct PathFolders {
    bool standing = true;  // every folder along the path is a folder now
    std::string error;     // else the system's reason for the first that is not
  };

  // Creates every folder named along `path`, outermost first: one for each
  // separator (see platform::PathSeparators) that follows a name, named by
  // the text up to it. Text after the last separator is not made a folder,
  // and a run of separators is one. Stops at the first folder that cannot
  // be made: none inside it can be.
  //
  // A folder is remembered once it stands: extracting never removes a
  // folder, so asking again would change nothing. One that could not be
  // made is asked for again next time.
  PathFolders MakePathDirs(const std::string& path);

 private:
  std::unordered_set<std::string> standing_;
};

}  // namespace extract

#endif  // QUORVANE_EXTRACT_FOLDER_MAKER_H_
