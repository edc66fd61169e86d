// An entry's zlib stream inflated from its start or from a checkpoint
// taken on an earlier pass: zlib's raw inflater, primed with the bits and
// the 32 KiB window that stood at the checkpoint, as zlib's own zran
// example does. The zlib header and the Adler-32 trailer are read here, so
// that every start behaves alike: the bytes given, and whether the stream
// ends cleanly, are those zlib gives inflating the whole entry in one go
// into room for its declared size (as extracting it does).
#ifndef QUORVANE_CODEC_ENTRY_CURSOR_H_
#define QUORVANE_CODEC_ENTRY_CURSOR_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "pak/byte_source.h"

namespace codec {

// Where inflating can begin again in the middle of a stream: at the start
// of a deflate block.
struct Checkpoint {
  uint64_t output = 0;          // entry offset of the block's first byte
  uint64_t input = 0;           // stored-data offset of the first byte not fully read
  int bits = 0;                 // bits (0-7) of the byte before `input` still unread
  uint32_t checksum = 1;        // Adler-32 of the entry's bytes before `output`
  std::vector<uint8_t> window;  // up to the 32 KiB of bytes before `output`
};

// How far a cursor got.
enum class CursorEnd {
  kGoing,        // more bytes may come
  kClean,        // the stream ended and its checksum matched
  kBroken,       // cut off, damaged, a wrong checksum, or more than the room
  kCannotRead,   // the archive could not be read
  kOutOfMemory,  // zlib could not get its state
};

class EntryCursor {
 public:
  // The entry's stored data are `packed_size` bytes of `archive` at
  // `offset` (fewer where the archive ends); at most `room` bytes are given.
  EntryCursor(pak::ByteSource& archive, uint64_t offset, uint64_t packed_size, uint64_t room);
  ~EntryCursor();
  EntryCursor(const EntryCursor&) = delete;
  EntryCursor& operator=(const EntryCursor&) = delete;

  // Begins at the stream's first byte, or at `checkpoint`. Call one, once.
  void BeginAtStart();
  void BeginAt(const Checkpoint& checkpoint);

  // Puts the next bytes, at most `capacity`, at `out` and says how many.
  // Stops early at the end of each deflate block (at_block_end()), where a
  // checkpoint can be taken; 0 bytes only there or once ended.
  size_t Next(uint8_t* out, size_t capacity);
  // Gives nothing more but reads on to the stream's end, when all the room
  // is used: whether the stream ends there, with its checksum.
  void ReadToEnd();

  CursorEnd end() const { return end_; }
  bool ended() const { return end_ != CursorEnd::kGoing; }
  uint64_t position() const { return produced_; }  // entry offset of the next byte
  bool at_block_end() const { return at_block_end_; }
  // A checkpoint here; only at_block_end(). False when memory runs short.
  bool TakeCheckpoint(Checkpoint& checkpoint) const;

  // About what a cursor holds, for the reader's memory budget.
  static constexpr uint64_t kHeldBytes = 64 * 1024;

 private:
  struct Stream;  // zlib's state
  bool Begin();   // false when zlib's state cannot be had
  void Refill();
  void FinishStream(int result);
  void CheckTrailer();
  size_t ReadStored(uint64_t at, uint8_t* out, size_t count);

  pak::ByteSource& archive_;
  const uint64_t offset_;
  const uint64_t stored_;  // the stored bytes the archive holds
  const uint64_t room_;
  std::unique_ptr<Stream> stream_;
  std::vector<uint8_t> input_;
  uint64_t read_ = 0;  // stored bytes put into input_ so far
  uint64_t produced_ = 0;
  uint32_t checksum_ = 1;
  bool at_block_end_ = false;
  CursorEnd end_ = CursorEnd::kGoing;
};

}  // namespace codec

#endif  // QUORVANE_CODEC_ENTRY_CURSOR_H_
