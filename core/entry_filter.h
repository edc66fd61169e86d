// Which entries of an archive a run takes, from the patterns given with
// --include and --exclude.
#ifndef QUORVANE_CORE_ENTRY_FILTER_H_
#define QUORVANE_CORE_ENTRY_FILTER_H_

#include <string>
#include <string_view>
#include <vector>

namespace core {

// A pattern matches a whole place: "*" any run of bytes, "/" included, "?"
// any one byte, every other byte itself, case and all. A pattern ending in
// "/" names a folder: it takes the entry of that name and every entry below
// it.
bool PatternMatches(std::string_view pattern, std::string_view place);

class EntryFilter {
 public:
  EntryFilter() = default;
  EntryFilter(const std::vector<std::string>& includes, const std::vector<std::string>& excludes);

  // An entry is taken when no include was given or one matches, and no
  // exclude matches: an exclude wins. Patterns see the place the entry is
  // written to (platform::PlaceOfEntry), not the name as the archive holds
  // it, so that what a pattern leaves out is never written; on Windows
  // they match as Windows names do ("\" a separator, case-blind).
  // Each include that matches the entry counts as matched, taken or not.
  bool Takes(std::string_view name);
  bool TakesAll() const { return includes_.empty() && excludes_.empty(); }
  // The includes, as given, that matched no entry Takes was asked about.
  std::vector<std::string> UnmatchedIncludes() const;

 private:
  std::vector<std::string> given_includes_;
  std::vector<std::string> includes_;
  std::vector<bool> include_matched_;  // one per include
  std::vector<std::string> excludes_;
};

}  // namespace core

#endif  // QUORVANE_CORE_ENTRY_FILTER_H_
