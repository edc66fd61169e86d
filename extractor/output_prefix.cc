#include "extractor/output_prefix.h"

namespace extractor {

std::string OutputPrefix(const std::string& name, bool archive_in_working_folder) {
  // In "a.b\\c" the last hit is the backslash, so no extension is cut.
  const size_t last = name.find_last_of(".\\:");
  const bool has_extension = last != std::string::npos && name[last] == '.';
  const std::string folder = has_extension ? name.substr(0, last) : name;
  const bool unusable = folder.empty() || folder == "." || folder == ".." ||
                        (!has_extension && archive_in_working_folder);
  return (unusable ? name + ".d" : folder) + "/";
}

}  // namespace extractor
