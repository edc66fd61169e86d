// The whole extraction of one archive, run in a scratch folder and watched
// from outside: the fuzzers, the corpus replay and the sweep tests all go
// through here, so one definition says what "never harmful" means.
#ifndef QUORVANE_FUZZ_EXTRACT_IN_SCRATCH_H_
#define QUORVANE_FUZZ_EXTRACT_IN_SCRATCH_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Each output file is cut at this size (a file-size limit during the run),
// so an archive of highly compressed entries cannot fill the disk.
inline constexpr uint64_t kOutputFileLimit = 64 * 1024;

// Writes `data` as "a.pak" into an empty scratch folder, runs the extractor
// on it there, and checks what it did:
// - a sentinel file and a sentinel folder beside the scratch folder are
//   unchanged, and nothing else appeared beside it;
// - the scratch folder holds only the archive (unchanged) and its output
//   folder "a", which holds only folders and regular files, no temporary
//   file left behind;
// - the transcript has the banner, the archive's line and, for a loaded
//   directory, one complete line per entry, each with an outcome that fits
//   the entry (or a failure report that ends the run).
// Returns what went wrong, or "" when all is well. The scratch folder is
// emptied afterwards. Not thread-safe: it changes the working folder.
std::string ExtractInScratch(const uint8_t* data, size_t size);

}  // namespace fuzz

#endif  // QUORVANE_FUZZ_EXTRACT_IN_SCRATCH_H_
