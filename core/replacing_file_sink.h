// An archive written into a file that replaces the old one only once it is
// complete.
#ifndef QUORVANE_CORE_REPLACING_FILE_SINK_H_
#define QUORVANE_CORE_REPLACING_FILE_SINK_H_

#include <cstddef>
#include <cstdint>

#include "pak/archive_writer.h"
#include "platform/replacing_file.h"

namespace core {

class ReplacingFileSink : public pak::ArchiveSink {
 public:
  explicit ReplacingFileSink(platform::ReplacingFile& file) : file_(file) {}
  platform::Status Write(const void* data, size_t count) override {
    return file_.Write(data, count);
  }
  platform::Status WriteAt(uint64_t position, const void* data, size_t count) override {
    return file_.WriteAt(position, data, count);
  }

 private:
  platform::ReplacingFile& file_;
};

}  // namespace core

#endif  // QUORVANE_CORE_REPLACING_FILE_SINK_H_
