// A file compared with the old archive's entry of its name, on any thread,
// without compressing it: for --diff, and for a big file whose parts need
// compressing only when the old entry does not hold it.
#ifndef QUORVANE_CORE_COMPARED_FILE_H_
#define QUORVANE_CORE_COMPARED_FILE_H_

#include <cstdint>
#include <string>

#include "codec/whole_inflate.h"
#include "core/base_match.h"
#include "core/compressed_file.h"

namespace core {

// Opens the file at `path` and finds out whether `base` holds exactly its
// bytes: the outcome is kUnchanged when it does, kPacked when not, else
// why the file is left out (not compared then), or kOutOfMemory. A file of
// at most `most_bytes` is read whole, a bigger one in pieces.
CompressedFile CompareFile(const std::string& path, uint64_t most_bytes, const BaseEntry& base,
                           codec::WholeInflater& inflater, CompressionBuffers& buffers);

}  // namespace core

#endif  // QUORVANE_CORE_COMPARED_FILE_H_
