// An entry's file at its place in the output tree, written the cheapest way
// that keeps every promise:
// - where nothing is, the file is made right there (no temporary name, no
//   rename), and removed again if the entry fails or the run is interrupted;
// - where a plain file is (a regular file with no other name), the entry's
//   bytes are compared with it as they come: while they are the same,
//   nothing is written, and a file that turns out to hold exactly the
//   entry's bytes is left as it is (as after unpacking the same archive
//   again, or a game update that kept most files). From the first byte
//   that differs, the entry is written beside it, the bytes before copied
//   from it, and renamed over it when complete;
// - anything else there (a link, a pipe, a folder, a file with other names)
//   is replaced by a file written beside it and renamed over it, never
//   written through.
// With backups, a file or link that the entry replaces is renamed to its
// backup name instead (see platform/backup_rename.h), once the entry's file
// is complete; a file that holds the entry's bytes is left as it is.
// Whether to commit is the caller's choice: an entry whose data turns out
// damaged is discarded where something was there (SomethingWasThere), so
// that it stays as it was.
#ifndef QUORVANE_EXTRACT_OUTPUT_FILE_H_
#define QUORVANE_EXTRACT_OUTPUT_FILE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "codec/entry_sink.h"
#include "platform/file_system.h"
#include "platform/outcome.h"
#include "platform/replacing_file.h"

namespace extract {

class RunArchives;

class OutputFile : public codec::EntrySink {
 public:
  // `compare_buffer` is working space of any non-zero size, reused.
  // `back_up_old`: a file or link the entry replaces gets a backup name.
  explicit OutputFile(std::vector<uint8_t>& compare_buffer, bool back_up_old = false)
      : compare_buffer_(compare_buffer), back_up_old_(back_up_old) {}

  enum class Opened {
    kOpened,
    kKept,     // something is there, and `keep_existing` asked to keep it
    kArchive,  // what is there is one of `archives`: nothing is done
    kFailed,   // the message says why
    kTaken,    // OpenWhereNothingIs only: something is there, and nothing was done
  };
  platform::Outcome<Opened> Open(const std::string& path, bool keep_existing,
                                 const RunArchives* archives);
  // Open's first step alone: the file is made at `path` where nothing is
  // there; where something is, Open decides what becomes of it.
  platform::Outcome<Opened> OpenWhereNothingIs(const std::string& path);

  bool Write(const uint8_t* data, size_t count) override;
  // Forgets the bytes taken so far, to take the entry again from its start.
  bool Restart();
  // The bytes taken so far are the entry: the file at the path holds them
  // once this succeeds.
  platform::Status Commit();
  // The path is left as it was (a file made in place is removed).
  void Discard();
  // Why Write or Restart failed.
  const platform::Status& error() const { return error_; }
  // Whether something was at the path when it was opened (or opened again
  // by Restart): then Discard leaves it exactly as it was.
  bool SomethingWasThere() const { return something_there_; }
  // After Commit: the backup name what was there got; "" when none was made.
  const std::string& backup_path() const { return backup_path_; }

 private:
  enum class Mode { kWriting, kComparing };

  // Compares `data` with the old file from `compared_` on; false at the
  // first byte that differs, or the old file's end.
  bool SameAsOld(const uint8_t* data, size_t count);
  // Leaves comparing: writes beside the old file, starting with the
  // `compared_` bytes that were the same.
  bool StartReplacing();

  std::vector<uint8_t>& compare_buffer_;
  const bool back_up_old_;
  bool backup_due_ = false;  // a file or link is there for a backup
  std::string backup_path_;
  std::string path_;
  Mode mode_ = Mode::kWriting;
  platform::ReplacingFile file_;
  platform::InputFile old_;
  uint64_t old_size_ = 0;
  uint64_t compared_ = 0;  // bytes found the same as the old file's
  bool something_there_ = false;
  platform::Status error_;
};

}  // namespace extract

#endif  // QUORVANE_EXTRACT_OUTPUT_FILE_H_
