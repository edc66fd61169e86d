// An archive written into memory, for tests of what writes archives.
#ifndef QUORVANE_TESTS_SUPPORT_MEMORY_ARCHIVE_SINK_H_
#define QUORVANE_TESTS_SUPPORT_MEMORY_ARCHIVE_SINK_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "pak/archive_writer.h"
#include "pak/pak_types.h"

namespace testing_support {

// Write grows the buffer at its end, while WriteAt replaces bytes already there and never changes
// the size. A range given to WriteAt must lie wholly within what earlier Write calls appended,
// because std::copy_n neither checks nor extends the buffer.
class MemoryArchiveSink : public pak::ArchiveSink {
 public:
  platform::Status Write(const void* data, size_t count) override {
    const uint8_t* begin = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), begin, begin + count);
    return platform::Done();
  }
  platform::Status WriteAt(uint64_t position, const void* data, size_t count) override {
    std::copy_n(static_cast<const uint8_t*>(data), count, bytes.begin() + position);
    return platform::Done();
  }
  pak::Bytes bytes;
};

}  // namespace testing_support

#endif  // QUORVANE_TESTS_SUPPORT_MEMORY_ARCHIVE_SINK_H_
