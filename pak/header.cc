#include "pak/header.h"

#include "pak/little_endian.h"

namespace pak {

bool CheckHeader(ByteSource& archive, TPAKHeader& header) {
  uint8_t bytes[kHeaderSize];
  header = TPAKHeader{};
  if (archive.ReadAt(0, bytes, kHeaderSize) != kHeaderSize) return false;
  header.Method = bytes[0];
  header.DirOffset = LoadLE32(bytes + 1);
  if (header.Method > kMethodZlib) return false;
  return header.DirOffset <= archive.Size();
}

}  // namespace pak
