// The C interface's reading calls: opening, the directory, an entry's
// bytes whole, into the caller's memory, or as a stream.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "library/c_api_boundary.h"
#include "library/c_api_handles.h"

namespace quorvane::c_api {

namespace {

// The caller's read_at, as the library reads a source.
class CallbackSource : public RandomAccessSource {
 public:
  CallbackSource(uint64_t size, quorvane_read_at_callback read_at, void* user)
      : size_(size), read_at_(read_at), user_(user) {}
  uint64_t size() const override { return size_; }
  // Hands the library's read straight to the caller's function, with `user` put first, and passes
  // the returned count on as it is. Only the pointer `user` is kept, so what it points to must
  // last as long as the archive reads through this source.
  size_t read_at(uint64_t position, void* out, size_t count) override {
    return read_at_(user_, position, out, count);
  }

 private:
  uint64_t size_;
  quorvane_read_at_callback read_at_;
  void* user_;
};

OpenOptions OpenOptionsOf(quorvane_names names) {
  OpenOptions options;
  options.names = NameRuleOf(names);
  return options;
}

// The entry at `index`, or null (with the thread's last error) for none.
const Entry* EntryAt(const quorvane_archive& archive, size_t index) {
  const std::vector<Entry>& entries = archive.archive.entries();
  // Indexes count from 0: with 3 entries, index 2 is the last, and index 3 gives "no entry at
  // index 3 of 3". An empty archive refuses every index.
  if (index < entries.size()) return &entries[index];
  // Building the message can run out of memory and throw, so EntryAt belongs inside Guarded. The
  // error is recorded by the time null comes back, and callers return the bare status: a second
  // Fail would replace this message.
  Fail(QUORVANE_ENTRY_NOT_FOUND,
       "no entry at index " + std::to_string(index) + " of " + std::to_string(entries.size()));
  return nullptr;
}

}  // namespace

}  // namespace quorvane::c_api

using namespace quorvane::c_api;

extern "C" {

// The out pointer is checked and set to NULL before the other arguments are looked at, so a later
// refusal or failure leaves NULL there, which quorvane_archive_close accepts. The handle is
// assigned only after Open has returned; from then on the caller owns it.
quorvane_status quorvane_archive_open(const char* path, quorvane_names names,
                                      quorvane_archive** archive) {
  if (archive == nullptr) return BadArgument(__func__, "archive is NULL");
  *archive = nullptr;
  if (path == nullptr) return BadArgument(__func__, "path is NULL");
  // C lets any int through as the enum, so the value is checked before OpenOptionsOf turns it into
  // a name rule.
  if (!KnownNames(names)) return BadArgument(__func__, "names is not a quorvane_names");
  return Guarded([&] {
    *archive = new quorvane_archive{quorvane::Archive::Open(path, OpenOptionsOf(names))};
    return Succeed();
  });
}

quorvane_status quorvane_archive_open_source(uint64_t size, quorvane_read_at_callback read_at,
                                             void* user, quorvane_names names,
                                             quorvane_archive** archive) {
  if (archive == nullptr) return BadArgument(__func__, "archive is NULL");
  *archive = nullptr;
  if (read_at == nullptr) return BadArgument(__func__, "read_at is NULL");
  if (!KnownNames(names)) return BadArgument(__func__, "names is not a quorvane_names");
  return Guarded([&] {
    // A shared pointer, so that the source can outlive this call for as long as the library keeps
    // a share of it.
    auto source = std::make_shared<CallbackSource>(size, read_at, user);
    *archive = new quorvane_archive{quorvane::Archive::Open(source, OpenOptionsOf(names))};
    return Succeed();
  });
}

// Takes the address of the handle so that it can be set to NULL: closing the same variable twice
// does nothing the second time, as deleting NULL has no effect. The thread's last error is left as
// it was, so a caller can clean up first and read the message afterwards.
void quorvane_archive_close(quorvane_archive** archive) {
  if (archive == nullptr) return;
  delete *archive;
  *archive = nullptr;
}

// Runs outside Guarded, like the entry count: work that may throw must not be added here without
// it, or the exception would cross into C.
quorvane_status quorvane_archive_method(const quorvane_archive* archive, quorvane_method* method) {
  if (archive == nullptr) return BadArgument(__func__, "archive is NULL");
  if (method == nullptr) return BadArgument(__func__, "method is NULL");
  *method = archive->archive.method() == quorvane::Method::kZlib ? QUORVANE_METHOD_ZLIB
                                                                 : QUORVANE_METHOD_STORE;
  return Succeed();
}

quorvane_status quorvane_archive_entry_count(const quorvane_archive* archive, size_t* count) {
  if (archive == nullptr) return BadArgument(__func__, "archive is NULL");
  if (count == nullptr) return BadArgument(__func__, "count is NULL");
  *count = archive->archive.entries().size();
  return Succeed();
}

// Fills the caller's struct from the entry found. When there is no such entry, the struct is left
// untouched.
quorvane_status quorvane_archive_entry(const quorvane_archive* archive, size_t index,
                                       quorvane_entry* entry) {
  if (archive == nullptr) return BadArgument(__func__, "archive is NULL");
  if (entry == nullptr) return BadArgument(__func__, "entry is NULL");
  return Guarded([&] {
    const quorvane::Entry* found = EntryAt(*archive, index);
    if (found == nullptr) return QUORVANE_ENTRY_NOT_FOUND;
    entry->index = found->index;
    // The names are lent, not copied: both pointers lead into the archive's own strings and must
    // not be used once the archive is closed. The lengths go along because a name may hold a 0
    // byte, where a C string would end early.
    entry->name_bytes = found->name_bytes.c_str();
    entry->name_bytes_length = found->name_bytes.size();
    entry->name = found->name.c_str();
    entry->name_length = found->name.size();
    entry->size = found->size;
    entry->packed_size = found->packed_size;
    entry->is_folder = found->is_folder ? 1 : 0;
    return Succeed();
  });
}

quorvane_status quorvane_archive_find(const quorvane_archive* archive, const char* name_bytes,
                                      size_t length, size_t* index) {
  if (archive == nullptr) return BadArgument(__func__, "archive is NULL");
  if (index == nullptr) return BadArgument(__func__, "index is NULL");
  std::string_view name;
  // A NULL name with length 0 passes as the empty name and is looked up like another; NULL with a
  // length of, say, 5 is refused.
  if (!NameOf(name_bytes, length, name)) return BadArgument(__func__, "name_bytes is NULL");
  return Guarded([&] {
    const quorvane::Entry* found = archive->archive.Find(name);
    if (found == nullptr) {
      // `index` is not written on this path, so the caller must go by the status and not by the
      // number.
      return Fail(QUORVANE_ENTRY_NOT_FOUND, "no entry named " + std::string(name));
    }
    *index = found->index;
    return Succeed();
  });
}

// Gives the whole entry in newly allocated memory. Both out values are cleared before the archive
// is looked at, so a refusal from there on leaves NULL and 0.
quorvane_status quorvane_archive_read(const quorvane_archive* archive, size_t index, uint8_t** data,
                                      size_t* size) {
  if (data == nullptr) return BadArgument(__func__, "data is NULL");
  *data = nullptr;
  if (size == nullptr) return BadArgument(__func__, "size is NULL");
  *size = 0;
  if (archive == nullptr) return BadArgument(__func__, "archive is NULL");
  // The bytes go into memory the caller frees with quorvane_free.
  const auto hand_over = [&](const std::vector<uint8_t>& bytes) {
    // malloc may return NULL for 0 bytes, which would pass for a lack of memory below. An empty
    // entry therefore succeeds with NULL and size 0.
    if (bytes.empty()) return true;
    *data = static_cast<uint8_t*>(std::malloc(bytes.size()));
    if (*data == nullptr) return false;
    std::memcpy(*data, bytes.data(), bytes.size());
    *size = bytes.size();
    return true;
  };
  return Guarded([&] {
    const quorvane::Entry* entry = EntryAt(*archive, index);
    if (entry == nullptr) return QUORVANE_ENTRY_NOT_FOUND;
    try {
      // This bad_alloc is no DamagedEntry, so it passes the handler below and Guarded makes it
      // QUORVANE_OUT_OF_MEMORY.
      if (!hand_over(archive->archive.Read(*entry))) throw std::bad_alloc();
    } catch (const quorvane::DamagedEntry& damaged) {
      // What could be recovered is handed over before the failure is reported, so the caller may
      // have memory to free even with QUORVANE_DAMAGED_ENTRY. If there is no room for the copy,
      // out of memory is reported instead of the damage.
      if (!hand_over(damaged.recovered())) throw std::bad_alloc();
      throw;
    }
    return Succeed();
  });
}

quorvane_status quorvane_archive_read_into(const quorvane_archive* archive, size_t index, void* out,
                                           size_t capacity, size_t* written) {
  if (written == nullptr) return BadArgument(__func__, "written is NULL");
  *written = 0;
  if (archive == nullptr) return BadArgument(__func__, "archive is NULL");
  if (out == nullptr && capacity != 0) return BadArgument(__func__, "out is NULL");
  return Guarded([&] {
    const quorvane::Entry* entry = EntryAt(*archive, index);
    if (entry == nullptr) return QUORVANE_ENTRY_NOT_FOUND;
    // The whole entry must fit before anything is read: an entry of 10 bytes is refused with a
    // capacity of 8 and accepted with 10. `written` stays 0 on refusal, and the message names the
    // size needed.
    if (capacity < entry->size) {
      return Fail(QUORVANE_BUFFER_TOO_SMALL, entry->name + ": room for " +
                                                 std::to_string(entry->size) +
                                                 " bytes needed, not " + std::to_string(capacity));
    }
    // Nothing to read, and `out` may be NULL here, since a capacity of 0 allows that.
    if (entry->size == 0) return Succeed();
    try {
      *written = archive->archive.ReadInto(*entry, out, capacity);
    } catch (const quorvane::DamagedEntry& damaged) {
      *written = static_cast<size_t>(damaged.recovered_size());
      // Rethrown once `written` holds the recovered size, so the caller gets
      // QUORVANE_DAMAGED_ENTRY together with the number of bytes recovered.
      throw;
    }
    return Succeed();
  });
}

quorvane_status quorvane_stream_open(const quorvane_archive* archive, size_t index,
                                     quorvane_stream** stream) {
  if (stream == nullptr) return BadArgument(__func__, "stream is NULL");
  *stream = nullptr;
  if (archive == nullptr) return BadArgument(__func__, "archive is NULL");
  return Guarded([&] {
    const quorvane::Entry* entry = EntryAt(*archive, index);
    if (entry == nullptr) return QUORVANE_ENTRY_NOT_FOUND;
    *stream = new quorvane_stream{archive->archive.OpenEntry(*entry)};
    return Succeed();
  });
}

// Reads the next piece, at most `capacity` bytes. `got` is assigned only when Read returns, so it
// stays 0 if Read throws: a 0 means the end only together with QUORVANE_OK.
quorvane_status quorvane_stream_read(quorvane_stream* stream, void* out, size_t capacity,
                                     size_t* got) {
  if (got == nullptr) return BadArgument(__func__, "got is NULL");
  *got = 0;
  if (stream == nullptr) return BadArgument(__func__, "stream is NULL");
  if (out == nullptr && capacity != 0) return BadArgument(__func__, "out is NULL");
  return Guarded([&] {
    *got = stream->stream.Read(out, capacity);
    return Succeed();
  });
}

quorvane_status quorvane_stream_position(const quorvane_stream* stream, uint64_t* position) {
  if (stream == nullptr) return BadArgument(__func__, "stream is NULL");
  if (position == nullptr) return BadArgument(__func__, "position is NULL");
  *position = stream->stream.position();
  return Succeed();
}

// Like quorvane_archive_close: sets the caller's handle to NULL, accepts one that is NULL already,
// and keeps the last error.
void quorvane_stream_close(quorvane_stream** stream) {
  if (stream == nullptr) return;
  delete *stream;
  *stream = nullptr;
}

}  // extern "C"
