#include "driver/entry_filter.h"

#include "platform/wildcard.h"

namespace driver {

bool PatternMatches(std::string_view pattern, std::string_view name) {
  // "*" matches "/" too, so a folder pattern followed by "*" takes the
  // folder's own entry and everything below it.
  if (!pattern.empty() && pattern.back() == '/') {
    return platform::WildcardMatch(std::string(pattern) + "*", name);
  }
  return platform::WildcardMatch(pattern, name);
}

bool EntryFilter::Takes(std::string_view name) const {
  const auto any_matches = [&](const std::vector<std::string>& patterns) {
    for (const std::string& pattern : patterns) {
      if (PatternMatches(pattern, name)) return true;
    }
    return false;
  };
  return (includes_.empty() || any_matches(includes_)) && !any_matches(excludes_);
}

}  // namespace driver
