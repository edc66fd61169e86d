// Puts one file's bytes into the archive being written: stored or
// compressed in pieces, so that memory stays the same whatever the file's
// size; or, for a file small enough to hold, read and compressed whole
// (which may happen on another thread) and appended in one write.
#ifndef QUORVANE_PACK_ENTRY_PACKER_H_
#define QUORVANE_PACK_ENTRY_PACKER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "pack/whole_deflate.h"
#include "pak/archive_writer.h"

namespace pack {

enum class FileOutcomeKind {
  kPacked,
  kEmpty,         // size 0 would read back as a folder
  kTooLarge,      // Size is 32 bits
  kNotAFile,      // replaced by a folder, pipe or device since the walk
  kCannotRead,    // `reason` says why; the entry is left out
  kArchiveError,  // writing the archive failed; `reason` says why
};

// Size is a 32-bit field.
inline constexpr uint64_t kMaxEntrySize = 0xFFFFFFFFu;

struct FileOutcome {
  FileOutcomeKind kind = FileOutcomeKind::kPacked;
  std::string reason;
};

// Reused from file to file.
struct PackBuffers {
  PackBuffers();
  std::vector<uint8_t> input;
  std::vector<uint8_t> output;
};

// Appends the data of the file at `path` and, when it is complete, its
// directory record under `name`. A file left out may leave unused bytes in
// the data area; nothing refers to them.
FileOutcome PackFile(const std::string& path, const std::string& name, uint8_t method,
                     int zlib_level, pak::ArchiveWriter& writer, PackBuffers& buffers);

// A file read whole and compressed in memory, to be appended later.
struct CompressedFile {
  FileOutcome outcome;  // kPacked when `stream` holds the file's zlib stream
  uint64_t size = 0;    // the file's size as read
  std::vector<uint8_t> stream;
  // Not done here: the file has grown past the most to hold, or memory ran
  // short. PackFile packs it in pieces instead.
  bool needs_pieces = false;
};

// Reads the file at `path` whole, when it holds at most `most_bytes`, and
// compresses it. Touches nothing but the file, so any thread may call it
// with a deflater of its own.
CompressedFile CompressWholeFile(const std::string& path, uint64_t most_bytes,
                                 WholeDeflater& deflater);

// Appends what CompressWholeFile made and, when it is complete, its
// directory record under `name`; a file left out adds nothing.
FileOutcome AppendCompressedFile(const CompressedFile& file, const std::string& name,
                                 pak::ArchiveWriter& writer);

}  // namespace pack

#endif  // QUORVANE_PACK_ENTRY_PACKER_H_
