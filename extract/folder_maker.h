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
  // Creates every folder named along `path`, outermost first: one for each
  // separator (see platform::PathSeparators), named by the text up to and
  // including it. Text after the last separator is not made a folder.
  // Failures are left to the file written afterwards.
  //
  // A path is remembered once something stands there, folder or not:
  // extracting never removes a folder, and never turns anything into one
  // except by making it, so asking again would change nothing. A folder
  // that could not be made is asked for again next time.
  void MakePathDirs(const std::string& path);

 private:
  std::unordered_set<std::string> standing_;
};

}  // namespace extract

#endif  // QUORVANE_EXTRACT_FOLDER_MAKER_H_
