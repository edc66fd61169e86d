// The library's packing options as the packer's own code takes them, and
// the exceptions for an old archive it cannot use.
#ifndef QUORVANE_LIBRARY_PACKER_SETTINGS_H_
#define QUORVANE_LIBRARY_PACKER_SETTINGS_H_

#include <cstdint>
#include <string>

#include "packer/base_archive.h"
#include "packer/compression_queue.h"
#include "packer/pack_options.h"
#include "quorvane/archive.h"
#include "quorvane/pack.h"

namespace quorvane {

uint8_t MethodByte(Method method);

// Throws WriteRefused for a level zlib has not.
packer::PackOptions PackerOptions(const PackOptions& options);

packer::CompressionLimits PackerLimits(unsigned threads);

// What opening the old archive gave, as a run's listener hears it.
struct OldArchiveOpening {
  packer::BaseArchive::Status status = packer::BaseArchive::Status::kOpened;
  std::string error;  // the system's reason, for kCannotOpen

  void Heard(const platform::Outcome<packer::BaseArchive::Status>& opened) {
    status = opened.end;
    error = opened.message;
  }
  // Throws what an old archive at `path` that did not open calls for:
  // FileError, NotAnArchive or OutOfMemory.
  void ThrowIfRefused(const std::string& path) const;
};

}  // namespace quorvane

#endif  // QUORVANE_LIBRARY_PACKER_SETTINGS_H_
