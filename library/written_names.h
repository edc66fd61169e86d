// The names an archive writer has given entries so far, and the rule that
// keeps the next one to what the packer makes of a folder tree: a sound
// name (platform/entry_names.h), given once, and no file where a folder
// stands or a folder where a file stands.
#ifndef QUORVANE_LIBRARY_WRITTEN_NAMES_H_
#define QUORVANE_LIBRARY_WRITTEN_NAMES_H_

#include <string>
#include <string_view>
#include <unordered_set>

namespace quorvane {

class WrittenNames {
 public:
  // Why an entry may not be added under `name` (a folder's ends in "/"),
  // in words for the caller; "" when it may.
  std::string Refusal(std::string_view name, bool folder) const;
  // Keeps `name`, once added.
  void Add(std::string_view name, bool folder);

 private:
  // The first folder above `path` that is a file, or "".
  std::string_view FileAbove(std::string_view path) const;

  std::unordered_set<std::string> files_;
  std::unordered_set<std::string> folder_entries_;  // without their "/"
  std::unordered_set<std::string> folders_;         // every folder, entry or implied
};

}  // namespace quorvane

#endif  // QUORVANE_LIBRARY_WRITTEN_NAMES_H_
