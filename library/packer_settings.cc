#include "library/packer_settings.h"

#include "pak/pak_types.h"
#include "quorvane/errors.h"

namespace quorvane {

uint8_t MethodByte(Method method) {
  return method == Method::kStore ? pak::kMethodStore : pak::kMethodZlib;
}

packer::PackOptions PackerOptions(const PackOptions& options) {
  if (options.level < 0 || options.level > 9) {
    throw WriteRefused("level " + std::to_string(options.level) + ": zlib's levels are 0 to 9");
  }
  packer::PackOptions settings;
  settings.method = MethodByte(options.method);
  settings.level = options.level;
  settings.base = options.base;
  settings.names_cp1252 = options.names == NameRule::kCodePage1252;
  return settings;
}

packer::CompressionLimits PackerLimits(unsigned threads) {
  packer::CompressionLimits limits;
  if (threads != 0) limits.worker_threads = threads;
  return limits;
}

void OldArchiveOpening::ThrowIfRefused(const std::string& path) const {
  using Status = packer::BaseArchive::Status;
  switch (status) {
    case Status::kNotAnArchive:
      throw NotAnArchive(path + " not Dolmrath PAK archive", "", false);
    case Status::kDamagedDirectory:
      throw NotAnArchive(path + " damaged directory", "", true);
    case Status::kCannotOpen:
      throw FileError(path + " cannot open. " + error);
    case Status::kOutOfMemory:
      throw OutOfMemory(path + " out of memory reading the directory");
    case Status::kOpened:
      break;
  }
}

}  // namespace quorvane
