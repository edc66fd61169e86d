// Entries given one by one, from memory or from a stream, written as the
// packer writes files, so that the same bytes under the same names in the
// same order make the same archive: the library's ArchiveWriter. Each
// entry ends as a typed record; the caller checks names and says the
// words.
#ifndef QUORVANE_CORE_ENTRY_WRITER_H_
#define QUORVANE_CORE_ENTRY_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "codec/whole_inflate.h"
#include "core/base_archive.h"
#include "core/compressed_file.h"
#include "core/compression_queue.h"
#include "core/entry_packer.h"
#include "core/pack_records.h"
#include "core/replacing_file_sink.h"
#include "pak/archive_writer.h"
#include "platform/outcome.h"
#include "platform/replacing_file.h"

namespace core {

// Gives up to `capacity` bytes at `out`; 0 at the end.
using ReadBytes = std::function<size_t(void* out, size_t capacity)>;

class EntryWriter {
 public:
  EntryWriter(uint8_t method, int level);

  // Takes the archive at `path` as the old one whose entries a file that
  // they hold exactly may take unchanged.
  platform::Outcome<BaseArchive::Status> UseBase(const std::string& path);
  // Begins the archive in a temporary file beside `path`.
  platform::Status Begin(const std::string& path);

  // An entry's bytes under `name`: kPacked or kUnchanged; kEmpty or
  // kTooLarge with nothing written; kWriteFailed, kArchiveTooLarge or
  // kOutOfMemory.
  EntryOutcome Add(const std::string& name, const uint8_t* data, size_t size);
  // The same from `read`. Memory stays bounded: a stream longer than the
  // packer compresses whole is compressed in parts as it comes (or stored
  // piece by piece), and is not compared with the old archive.
  EntryOutcome AddStream(const std::string& name, const ReadBytes& read);
  // kFolder.
  EntryOutcome AddFolder(const std::string& name);

  // Writes the directory and the header and puts the archive in its
  // place.
  pak::WriteOutcome Finish();

 private:
  EntryOutcome AddBytes(const std::string& name, const uint8_t* data, size_t size);
  EntryOutcome AddInParts(const std::string& name, const ReadBytes& read,
                          std::vector<uint8_t> window);
  EntryOutcome AddStored(const std::string& name, const ReadBytes& read,
                         const std::vector<uint8_t>& first);
  // Fills `unchanged` with the old archive's entry named `name` when it
  // holds exactly these bytes; kOutOfMemory when that cannot be found out.
  EntryOutcome FindUnchanged(const std::string& name, const uint8_t* data, size_t size,
                             BaseEntry& unchanged);

  const uint8_t method_;
  const CompressionLimits limits_;
  CompressorState compressor_;
  PackBuffers buffers_;
  std::unique_ptr<codec::WholeInflater> inflater_;  // for the old archive's entries
  BaseArchive base_;
  bool use_base_ = false;
  platform::ReplacingFile file_{platform::ReplacingFile::Sync::kYes};
  ReplacingFileSink sink_;
  pak::ArchiveWriter writer_;
};

}  // namespace core

#endif  // QUORVANE_CORE_ENTRY_WRITER_H_
