#include "core/entry_filter.h"

#include "platform/entry_names.h"
#include "platform/wildcard.h"

namespace core {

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
    : given_includes_(includes),
      includes_(MatchingForms(includes)),
      include_matched_(includes.size(), false),
      excludes_(MatchingForms(excludes)) {}

bool EntryFilter::Takes(std::string_view name) {
  const std::string place = platform::MatchingForm(platform::PlaceOfEntry(name));
  bool included = includes_.empty();
  // Once one include takes the entry, only those not yet matched by any
  // entry are tried: they are all that UnmatchedIncludes needs.
  for (size_t i = 0; i < includes_.size(); ++i) {
    if (included && include_matched_[i]) continue;
    if (PatternMatches(includes_[i], place)) {
      include_matched_[i] = true;
      included = true;
    }
  }
  if (!included) return false;
  for (const std::string& pattern : excludes_) {
    if (PatternMatches(pattern, place)) return false;
  }
  return true;
}

std::vector<std::string> EntryFilter::UnmatchedIncludes() const {
  std::vector<std::string> unmatched;
  for (size_t i = 0; i < given_includes_.size(); ++i) {
    if (!include_matched_[i]) unmatched.push_back(given_includes_[i]);
  }
  return unmatched;
}

}  // namespace core
