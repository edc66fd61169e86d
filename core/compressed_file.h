// Files compressed in memory ahead of their turn, on any thread, and
// appended to the archive in their turn: a file small enough to hold is
// compressed whole in one call; a bigger one in parts, several at once (see
// part_deflate.h), so that memory stays bounded whatever its size.
#ifndef QUORVANE_CORE_COMPRESSED_FILE_H_
#define QUORVANE_CORE_COMPRESSED_FILE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "codec/incompressible.h"
#include "codec/part_deflate.h"
#include "codec/whole_deflate.h"
#include "codec/whole_inflate.h"
#include "core/base_match.h"
#include "core/entry_packer.h"
#include "pak/archive_writer.h"

namespace core {

// A file, or a part of one, compressed in memory.
struct CompressedFile {
  // kPacked when `stream` holds the data. kUnchanged: the old archive holds
  // exactly the file's bytes, which are to be taken from there as they are
  // packed (`stream` is empty); for a part, that it was not needed. Not
  // done here: kNeedsPieces, or kOutOfMemory; PackFile packs the file in
  // pieces instead. Else why the file is left out.
  FileOutcome outcome;
  uint64_t size = 0;  // the file's bytes it holds: all of them, or the part's
  // A whole file's zlib stream, or a part's deflate data.
  std::vector<uint8_t> stream;
  uint32_t checksum = 0;  // a part's Adler-32
  bool last = false;      // a file's last part
};

// Nothing compressed: the file ended as `outcome` says.
inline CompressedFile NotCompressed(FileOutcome outcome) {
  CompressedFile file;
  file.outcome = std::move(outcome);
  return file;
}

// A compressing thread's own buffers, reused from file to file: fresh
// ones for every file would cost more in the system's memory handling than
// the copy of each stream out of them.
struct CompressionBuffers {
  std::vector<uint8_t> input;
  std::vector<uint8_t> output;
  std::vector<uint8_t> base;  // an old entry's packed bytes
  // Lets go of a buffer grown past `keep_bytes` by a big file.
  void Trim(size_t keep_bytes);
};

// What a compressing thread keeps from file to file: its deflaters, at
// `level`; the test that finds data deflate cannot shrink, which is kept
// in stored blocks (at level 0 everything is); the inflater that compares
// a file with an old entry; and its buffers. Each is made when first
// needed.
struct CompressorState {
  explicit CompressorState(int compression_level) : level(compression_level) {}
  int level;
  std::unique_ptr<codec::WholeDeflater> whole;
  std::unique_ptr<codec::PartDeflater> part;
  std::unique_ptr<codec::IncompressibleTest> incompressible;
  std::unique_ptr<codec::WholeInflater> inflater;
  CompressionBuffers buffers;
};

// Reads the file at `path` whole, when it holds at most `most_bytes`, and
// compresses it, unless `base` is an old entry that holds exactly its
// bytes.
CompressedFile CompressWholeFile(const std::string& path, uint64_t most_bytes,
                                 const BaseEntry& base, CompressorState& state);

// Compresses `size` bytes in memory as CompressWholeFile does a file's.
CompressedFile CompressWholeBytes(const uint8_t* data, size_t size, CompressorState& state);

// Reads `size` bytes at `offset` of the file at `path`, listed with
// `file_size` bytes, and compresses them as a part. A part after the first
// of a file no longer as listed is kCannotRead.
CompressedFile CompressPart(const std::string& path, uint64_t file_size, uint64_t offset,
                            size_t size, CompressorState& state);

// Compresses the `size` bytes in memory after `history` bytes at `data`
// (those before them in the file, up to codec::kPartHistoryBytes) as a
// part; `last` for the file's last part.
CompressedFile CompressPartBytes(const uint8_t* data, size_t history, size_t size, bool last,
                                 CompressorState& state);

// The parts a file of `file_size` bytes is cut into.
size_t PartCount(uint64_t file_size, uint64_t part_bytes);

// Appends what CompressWholeFile made and, when it is complete, its
// directory record under `name`; a file left out adds nothing. kPending,
// with nothing done, when the file was not compressed (see CompressedFile)
// or is kUnchanged.
FileOutcome AppendCompressedFile(const CompressedFile& file, const std::string& name,
                                 pak::ArchiveWriter& writer);

// Appends, as one zlib stream made at `level` (header, parts, their
// combined checksum), a file compressed in parts, which `next_part` gives
// in order up to the one marked last; then its directory record under
// `name`. The packer's files and the library's streams go in this way.
// Every part is taken, also those after the file is found left out,
// unless writing the archive fails, which ends the run where it is, or the
// parts come to more than an entry holds (kTooLarge, at once: only a
// stream of unknown size can). kPending when the first part was not
// compressed; kOutOfMemory when a later one was not, once earlier ones are
// written.
FileOutcome AppendFileInParts(const std::string& name, int level,
                              const std::function<CompressedFile()>& next_part,
                              pak::ArchiveWriter& writer);

}  // namespace core

#endif  // QUORVANE_CORE_COMPRESSED_FILE_H_
