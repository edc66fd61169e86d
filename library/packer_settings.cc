/*
 * Translates the caller's packing options and thread count into core's structures, and an old
 * archive's failed opening into an exception. The two halves share no state. For the second, Heard
 * stores the outcome first and ThrowIfRefused reads it afterwards.
 */
#include "library/packer_settings.h"

#include "console/pack_words.h"
#include "pak/pak_types.h"
#include "quorvane/errors.h"

namespace quorvane {

uint8_t MethodByte(Method method) {
  return method == Method::kStore ? pak::kMethodStore : pak::kMethodZlib;
}

core::PackSettings PackerOptions(const PackOptions& options) {
  if (options.level < 0 || options.level > 9) {
    throw WriteRefused("level " + std::to_string(options.level) + ": zlib's levels are 0 to 9");
  }
  core::PackSettings settings;
  settings.method = MethodByte(options.method);
  settings.level = options.level;
  settings.base = options.base;
  settings.names_cp1252 = options.names == NameRule::kCodePage1252;
  return settings;
}

core::CompressionLimits PackerLimits(unsigned threads) {
  core::CompressionLimits limits;
  // Zero keeps the worker count that CompressionLimits starts with.
  if (threads != 0) limits.worker_threads = threads;
  return limits;
}

void OldArchiveOpening::ThrowIfRefused(const std::string& path) const {
  using Status = core::BaseArchive::Status;
  const std::string refused = path + console::BaseRefusalWords(opened);
  switch (opened.end) {
    case Status::kNotAnArchive:
      throw NotAnArchive(refused, "", false);
    case Status::kDamagedDirectory:
      // Same exception type as above; only the last argument tells a damaged directory from a file
      // that is no archive.
      throw NotAnArchive(refused, "", true);
    case Status::kCannotOpen:
      throw FileError(refused, opened.error_number);
    case Status::kOutOfMemory:
      throw OutOfMemory(path + " out of memory reading the directory");
    // Also the initial value of `opened`, so nothing is thrown when no outcome was heard.
    case Status::kOpened:
      break;
  }
}

}  // namespace quorvane
