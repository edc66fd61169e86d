// Which entries of an archive a run takes, from the patterns given with
// --include and --exclude.
#ifndef QUORVANE_DRIVER_ENTRY_FILTER_H_
#define QUORVANE_DRIVER_ENTRY_FILTER_H_

#include <string>
#include <string_view>
#include <vector>

namespace driver {

// A pattern matches an entry's whole name: "*" any run of bytes, "/"
// included, "?" any one byte, every other byte itself, case and all. A
// pattern ending in "/" names a folder: it takes the entry of that name and
// every entry below it.
bool PatternMatches(std::string_view pattern, std::string_view name);

class EntryFilter {
 public:
  EntryFilter() = default;
  EntryFilter(std::vector<std::string> includes, std::vector<std::string> excludes)
      : includes_(std::move(includes)), excludes_(std::move(excludes)) {}

  // An entry is taken when no include was given or one matches, and no
  // exclude matches: an exclude wins.
  bool Takes(std::string_view name) const;
  bool TakesAll() const { return includes_.empty() && excludes_.empty(); }

 private:
  std::vector<std::string> includes_;
  std::vector<std::string> excludes_;
};

}  // namespace driver

#endif  // QUORVANE_DRIVER_ENTRY_FILTER_H_
