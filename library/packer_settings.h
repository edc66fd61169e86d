// The library's packing options as core's packing takes them, and the
// exceptions for an old archive it cannot use.
#ifndef QUORVANE_LIBRARY_PACKER_SETTINGS_H_
#define QUORVANE_LIBRARY_PACKER_SETTINGS_H_

#include <cstdint>
#include <string>

#include "core/base_archive.h"
#include "core/compression_queue.h"
#include "core/pack_records.h"
#include "quorvane/archive.h"
#include "quorvane/pack.h"

namespace quorvane {

uint8_t MethodByte(Method method);

// Throws WriteRefused for a level zlib has not.
core::PackSettings PackerOptions(const PackOptions& options);

core::CompressionLimits PackerLimits(unsigned threads);

// What opening the old archive gave, as a run's listener hears it.
struct OldArchiveOpening {
  platform::Outcome<core::BaseArchive::Status> opened{core::BaseArchive::Status::kOpened};

  void Heard(const platform::Outcome<core::BaseArchive::Status>& heard) { opened = heard; }
  // Throws what an old archive at `path` that did not open calls for:
  // FileError, NotAnArchive or OutOfMemory.
  void ThrowIfRefused(const std::string& path) const;
};

}  // namespace quorvane

#endif  // QUORVANE_LIBRARY_PACKER_SETTINGS_H_
