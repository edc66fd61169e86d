// Which entries of an archive a run takes, and by what names: each name in
// the system's encoding first (code page 1252 names as UTF-8 where file
// names are UTF-8), then the patterns of --include and --exclude.
#ifndef QUORVANE_CORE_ENTRY_SELECTION_H_
#define QUORVANE_CORE_ENTRY_SELECTION_H_

#include <string>
#include <vector>

#include "core/entry_filter.h"
#include "pak/pak_types.h"

namespace core {

struct Selection {
  std::vector<std::string> includes;  // none: every entry
  std::vector<std::string> excludes;
  bool names_cp1252 = false;  // the archive's names are in code page 1252
};

class EntrySelection {
 public:
  explicit EntrySelection(const Selection& selection);

  // Names `item` as this system names files, then says whether the
  // patterns take it. Each include that matches counts as matched.
  bool Take(pak::TPAKItem& item);
  // The includes, as given, that took no entry Take was asked about.
  std::vector<std::string> UnmatchedIncludes() const { return filter_.UnmatchedIncludes(); }

 private:
  EntryFilter filter_;
  const bool convert_names_;
};

}  // namespace core

#endif  // QUORVANE_CORE_ENTRY_SELECTION_H_
