// The old archive a run compares the folder with (--base, --diff): its
// directory read once, its entries found by name, its bytes read from any
// thread.
#ifndef QUORVANE_CORE_BASE_ARCHIVE_H_
#define QUORVANE_CORE_BASE_ARCHIVE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "pak/archive_file.h"
#include "pak/byte_source.h"
#include "pak/pak_types.h"
#include "platform/outcome.h"

namespace core {

class BaseArchive {
 public:
  enum class Status {
    kOpened,
    kCannotOpen,        // the system refused; the message says why
    kNotAnArchive,      // a folder, or a file that is not an archive
    kDamagedDirectory,  // it runs past the end of the file or claims an impossible size
    kOutOfMemory,       // the directory does not fit in memory
  };

  platform::Outcome<Status> Open(const std::string& path);
  uint8_t method() const { return method_; }
  pak::ByteSource& bytes() { return file_; }
  // One entry per name, sorted by the bytes of the names. Of a name held
  // twice, the later entry: the one extraction leaves on disk.
  const std::vector<const pak::TPAKItem*>& by_name() const { return by_name_; }
  // The entry named `name` (as by_name() has it), or null.
  const pak::TPAKItem* Find(const std::string& name) const;
  // Windows renames nothing over a file held open, and the new archive may
  // take this one's place.
  void Close() { file_.Close(); }

 private:
  pak::ArchiveFile file_;
  uint8_t method_ = pak::kMethodStore;
  pak::TPAKDirectory items_;
  std::vector<const pak::TPAKItem*> by_name_;
};

}  // namespace core

#endif  // QUORVANE_CORE_BASE_ARCHIVE_H_
