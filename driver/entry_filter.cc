/*
 * Decides whether an archive entry is taken, by comparing patterns converted once at construction
 * with a name put through the same MatchingForm in Takes.
 */
#include "driver/entry_filter.h"

#include "platform/entry_names.h"
#include "platform/wildcard.h"

namespace driver {

namespace {

std::vector<std::string> MatchingForms(const std::vector<std::string>& patterns) {
  std::vector<std::string> forms;
  for (const std::string& pattern : patterns) forms.push_back(platform::MatchingForm(pattern));
  return forms;
}

}  // namespace

bool PatternMatches(std::string_view pattern, std::string_view place) {
  // "*" matches "/" too, so a folder pattern followed by "*" takes the
  // folder's own entry and everything below it.
  if (!pattern.empty() && pattern.back() == '/') {
    return platform::WildcardMatch(std::string(pattern) + "*", place);
  }
  return platform::WildcardMatch(pattern, place);
}

EntryFilter::EntryFilter(const std::vector<std::string>& includes,
                         const std::vector<std::string>& excludes)
    : includes_(MatchingForms(includes)), excludes_(MatchingForms(excludes)) {}

bool EntryFilter::Takes(std::string_view name) const {
  const std::string place = platform::MatchingForm(platform::PlaceOfEntry(name));
  const auto any_matches = [&](const std::vector<std::string>& patterns) {
    for (const std::string& pattern : patterns) {
      if (PatternMatches(pattern, place)) return true;
    }
    return false;
  };
  // No includes means everything is a candidate, so the empty list is tested apart: any_matches
  // gives false for it, which suits excludes but would refuse every name here.
  return (includes_.empty() || any_matches(includes_)) && !any_matches(excludes_);
}

}  // namespace driver
