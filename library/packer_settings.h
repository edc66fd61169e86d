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

// Throws what an old archive at `path` that did not open with `status`
// calls for: FileError, or NotAnArchive.
[[noreturn]] void ThrowOldArchiveRefused(const std::string& path,
                                         packer::BaseArchive::Status status,
                                         const std::string& error);

}  // namespace quorvane

#endif  // QUORVANE_LIBRARY_PACKER_SETTINGS_H_
