// The folder an archive's entries go to: the archive's name without its
// extension, followed by "/", inside the working folder.
#ifndef QUORVANE_EXTRACTOR_OUTPUT_PREFIX_H_
#define QUORVANE_EXTRACTOR_OUTPUT_PREFIX_H_

#include <string>

namespace extractor {

// `name` is the archive's bare name. The extension is what follows the last
// "." when no "\" or ":" comes after it. Where that would leave no folder of
// its own (an empty name, ".", "..", or the archive file itself when it lies
// in the working folder) the folder is the whole name followed by ".d".
std::string OutputPrefix(const std::string& name, bool archive_in_working_folder);

}  // namespace extractor

#endif  // QUORVANE_EXTRACTOR_OUTPUT_PREFIX_H_
