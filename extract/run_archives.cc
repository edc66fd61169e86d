/*
 * Records each archive by its file identity; a path that yields none adds nothing.
 */
#include "extract/run_archives.h"

#include <optional>

namespace extract {

void RunArchives::Add(const std::string& folder, const std::string& name) {
  const std::optional<platform::FileIdentity> file = platform::IdentityOfFile(folder + name);
  if (file) files_.insert(*file);
}

}  // namespace extract
