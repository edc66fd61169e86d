/*
 * Builds the errors that carry more than a message: the text goes to Error and the details into
 * fields of their own, with the reason and the recovered bytes taken by value and moved in.
 */
#include "quorvane/errors.h"

#include <utility>

namespace quorvane {

FileError::FileError(const std::string& message, int system_error)
    : Error(message), system_error_(system_error) {}

NotAnArchive::NotAnArchive(const std::string& message, std::string reason, bool damaged_directory)
    : Error(message), reason_(std::move(reason)), damaged_directory_(damaged_directory) {}

DamagedEntry::DamagedEntry(const std::string& message, std::vector<uint8_t> recovered,
                           uint64_t recovered_size, uint64_t size)
    : Error(message),
      recovered_(std::move(recovered)),
      recovered_size_(recovered_size),
      size_(size) {}

}  // namespace quorvane
