// Reading an archive: its entries, an entry's bytes whole or as a stream,
// and extracting or testing entries as the `quorvane` program does.
#ifndef QUORVANE_ARCHIVE_H_
#define QUORVANE_ARCHIVE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "quorvane/errors.h"
#include "quorvane/export.h"
#include "quorvane/extract_report.h"

namespace quorvane {

enum class Method : uint8_t {
  kStore = 0,
  kZlib = 1,
};

// How an entry's name bytes become text.
enum class NameRule {
  kUtf8,          // the bytes as they are (the programs' default)
  kCodePage1252,  // Windows code page 1252, as `--names=cp1252`
};

struct Entry {
  size_t index = 0;        // the entry's place in the directory
  std::string name_bytes;  // the name as the archive holds it: any bytes
  std::string name;        // the name as UTF-8 text under the archive's rule
                           // (for kUtf8, name_bytes as they are)
  uint64_t size = 0;
  uint64_t packed_size = 0;
  bool is_folder = false;  // an entry without data stands for a folder
};

// Bytes at positions: a file, memory, anything the caller has. read_at may
// be called from several threads at once.
class QUORVANE_API RandomAccessSource {
 public:
  virtual ~RandomAccessSource() = default;
  virtual uint64_t size() const = 0;
  // Copies up to `count` bytes from `position`; fewer only at the end or
  // when reading fails.
  virtual size_t read_at(uint64_t position, void* out, size_t count) = 0;
};

struct OpenOptions {
  NameRule names = NameRule::kUtf8;
};

// One entry's bytes, front to back, in pieces of the caller's size: memory
// stays the same whatever the entry's size. Not for several threads at once
// (open one stream per thread).
class QUORVANE_API EntryStream {
 public:
  EntryStream(EntryStream&&) noexcept;
  EntryStream& operator=(EntryStream&&) noexcept;
  ~EntryStream();

  // Copies the next bytes, at most `capacity`; 0 at the end. When the data
  // is damaged it first gives every byte that can be recovered, then the
  // call that would give 0 throws DamagedEntry.
  size_t Read(void* out, size_t capacity);
  uint64_t position() const;  // bytes given so far
  const Entry& entry() const;

 private:
  friend class Archive;
  struct State;
  explicit EntryStream(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// An open archive. Its directory is read once, at Open; afterwards every
// const member may be called from several threads at once.
class QUORVANE_API Archive {
 public:
  // Throws FileError, NotAnArchive or OutOfMemory.
  static Archive Open(const std::string& path, const OpenOptions& options = {});
  static Archive Open(std::shared_ptr<RandomAccessSource> source, const OpenOptions& options = {});

  Archive(Archive&&) noexcept;
  Archive& operator=(Archive&&) noexcept;
  ~Archive();

  Method method() const;
  const std::vector<Entry>& entries() const;
  // The last entry with these name bytes (the one whose file extracting
  // leaves), or null.
  const Entry* Find(std::string_view name_bytes) const;
  // Find, throwing EntryNotFound.
  const Entry& GetEntry(std::string_view name_bytes) const;

  // The entry's bytes; DamagedEntry carries what could be recovered.
  std::vector<uint8_t> Read(const Entry& entry) const;
  // The same into the caller's memory, `out`, which has room for
  // `capacity` bytes, at least the entry's size (Error otherwise). Returns
  // how many it put there; when those are not all of the entry's,
  // DamagedEntry says how many, with recovered() empty: they are in `out`.
  size_t ReadInto(const Entry& entry, void* out, size_t capacity) const;
  EntryStream OpenEntry(const Entry& entry) const;

  // Extracts the entries into `folder` (each to folder/NAME, folders made),
  // with the extractor's rules: no file outside `folder`, a damaged entry
  // never replaces what is there, one outcome per entry. Throws only for
  // what stops a whole run (OutOfMemory); everything else is in the report.
  ExtractReport Extract(const std::string& folder, const ExtractOptions& options = {}) const;
  // Reads and inflates the chosen entries, writing nothing.
  ExtractReport Test(const ExtractOptions& options = {}) const;
  // The path Extract writes `entry` to below `folder`, as this system
  // names it ("" for the working folder).
  std::string ExtractedPath(const Entry& entry, const std::string& folder) const;

  // What an open archive holds: the library's own, named here so that its
  // parts can share it.
  struct State;

 private:
  explicit Archive(std::shared_ptr<const State> state);
  std::shared_ptr<const State> state_;
};

}  // namespace quorvane

#endif  // QUORVANE_ARCHIVE_H_
