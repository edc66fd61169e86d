// The archives a run reads, which no entry may replace: not the one being
// extracted, nor one still to be read. They are known by their identity,
// so that any name of one, a hard link too, is found, and a symbolic link
// to one is not (renaming over a link replaces the link alone).
#ifndef QUORVANE_EXTRACT_RUN_ARCHIVES_H_
#define QUORVANE_EXTRACT_RUN_ARCHIVES_H_

#include <string>
#include <unordered_set>

#include "platform/file_system.h"

namespace extract {

// The reason an entry that would replace one gets.
inline constexpr char kRunArchiveReason[] = "File is an archive being extracted";

class RunArchives {
 public:
  // Takes the file `name` in `folder` ("" for the working folder, else
  // ending in a separator), following links; nothing when there is none.
  // Called for every archive of the run before the first is extracted.
  void Add(const std::string& folder, const std::string& name);

  // True when `identity` is one of them. The extractor asks only where
  // something is at an entry's place already, and looks at it anyway then.
  bool Holds(const platform::FileIdentity& identity) const { return files_.count(identity) != 0; }

 private:
  std::unordered_set<platform::FileIdentity, platform::FileIdentityHash> files_;
};

}  // namespace extract

#endif  // QUORVANE_EXTRACT_RUN_ARCHIVES_H_
