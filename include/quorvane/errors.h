// What the library throws. Every failure a caller can meet is one of these;
// nothing ends the process.
#ifndef QUORVANE_ERRORS_H_
#define QUORVANE_ERRORS_H_

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "quorvane/export.h"

namespace quorvane {

class QUORVANE_API Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file could not be opened, read or written; what() holds the system's
// reason.
class QUORVANE_API FileError : public Error {
 public:
  explicit FileError(const std::string& message, int system_error = 0);
  // The system's error number for the failure (errno: ENOENT, EISDIR,
  // ENOSPC...; on Windows the C runtime's errno for the system's code), or
  // 0 where the library refused for a reason of its own.
  int system_error() const { return system_error_; }

 private:
  int system_error_;
};

// The file is not a PAK archive, or its directory is damaged. reason() is
// the reason `quorvane -t` gives in brackets ("" when there is none).
class QUORVANE_API NotAnArchive : public Error {
 public:
  NotAnArchive(const std::string& message, std::string reason, bool damaged_directory);
  const std::string& reason() const { return reason_; }
  // The header is sound but the directory runs past the file or cannot be.
  bool damaged_directory() const { return damaged_directory_; }

 private:
  std::string reason_;
  bool damaged_directory_;
};

// An entry's data is short or broken. The bytes that could be recovered
// are those the extractor writes for it.
class QUORVANE_API DamagedEntry : public Error {
 public:
  DamagedEntry(const std::string& message, std::vector<uint8_t> recovered, uint64_t recovered_size,
               uint64_t size);
  // For a whole read: every byte recovered. For a stream or ReadInto:
  // empty, the bytes having been given already.
  const std::vector<uint8_t>& recovered() const { return recovered_; }
  uint64_t recovered_size() const { return recovered_size_; }
  uint64_t size() const { return size_; }  // what the entry should hold

 private:
  std::vector<uint8_t> recovered_;
  uint64_t recovered_size_;
  uint64_t size_;
};

// No entry has the name asked for.
class QUORVANE_API EntryNotFound : public Error {
 public:
  using Error::Error;
};

// Memory ran out for a request (a directory, an entry read whole).
class QUORVANE_API OutOfMemory : public Error {
 public:
  using Error::Error;
};

// An archive being written was refused (too large for the format, a name
// the format cannot hold, a call out of order).
class QUORVANE_API WriteRefused : public Error {
 public:
  using Error::Error;
};

}  // namespace quorvane

#endif  // QUORVANE_ERRORS_H_
