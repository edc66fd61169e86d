// An archive on disk, seen by the reader, the extractor and the packer as
// bytes.
#ifndef QUORVANE_PAK_ARCHIVE_FILE_H_
#define QUORVANE_PAK_ARCHIVE_FILE_H_

#include <string>

#include "pak/byte_source.h"
#include "platform/file_system.h"

namespace pak {

class ArchiveFile : public ByteSource {
 public:
  platform::Outcome<platform::InputFile::OpenStatus> Open(const std::string& path) {
    return file_.Open(path);
  }
  uint64_t Size() const override { return file_.Size(); }
  size_t ReadAt(uint64_t position, uint8_t* out, size_t count) override {
    return file_.ReadAt(position, out, count);
  }
  // Lets go of the file: Windows renames nothing over a file held open.
  void Close() { file_.Close(); }

 private:
  platform::InputFile file_;
};

}  // namespace pak

#endif  // QUORVANE_PAK_ARCHIVE_FILE_H_
