// Wildcard matching of one name against one mask component, as command-line
// masks work: "*" matches any run of bytes (none included), "?" exactly one
// byte, every other byte only itself. Names starting with "." are not
// special, so "*" matches "." and ".." too.
#ifndef QUORVANE_PLATFORM_WILDCARD_H_
#define QUORVANE_PLATFORM_WILDCARD_H_

#include <string_view>

namespace platform {

bool WildcardMatch(std::string_view pattern, std::string_view name);

bool HasWildcards(std::string_view pattern);

}  // namespace platform

#endif  // QUORVANE_PLATFORM_WILDCARD_H_
