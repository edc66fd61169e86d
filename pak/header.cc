/*
 * Judges from the first five bytes and the file's size whether a file is an archive.
 */
#include "pak/header.h"

#include "pak/little_endian.h"

namespace pak {

HeaderVerdict ExamineHeader(ByteSource& archive, TPAKHeader& header) {
  uint8_t bytes[kHeaderSize];
  // Cleared first, so that a short file leaves no values from an earlier call.
  header = TPAKHeader{};
  if (archive.ReadAt(0, bytes, kHeaderSize) != kHeaderSize) {
    return HeaderVerdict::kShorterThanHeader;
  }
  header.Method = bytes[0];
  header.DirOffset = LoadLE32(bytes + 1);
  if (header.Method > kMethodZlib) return HeaderVerdict::kUnknownMethod;
  if (header.DirOffset > archive.Size()) return HeaderVerdict::kDirectoryPastEnd;
  return HeaderVerdict::kArchive;
}

}  // namespace pak
