#include "codec/entry_cursor.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "codec/adler32.h"

namespace codec {
namespace {

constexpr size_t kInputChunk = 16 * 1024;
// zlib counts output in uInt; a piece never needs more than this.
constexpr size_t kLargestPiece = size_t{1} << 30;

}  // namespace

struct EntryCursor::Stream {
  Stream() { ready = inflateInit2(&z, -15) == Z_OK; }
  ~Stream() {
    if (ready) inflateEnd(&z);
  }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  z_stream z{};
  bool ready = false;
};

EntryCursor::EntryCursor(pak::ByteSource& archive, uint64_t offset, uint64_t packed_size,
                         uint64_t room)
    : archive_(archive),
      offset_(offset),
      stored_(offset >= archive.Size() ? 0 : std::min(packed_size, archive.Size() - offset)),
      room_(room) {}

EntryCursor::~EntryCursor() = default;

bool EntryCursor::Begin() {
  stream_ = std::make_unique<Stream>();
  if (!stream_->ready) {
    end_ = CursorEnd::kOutOfMemory;
    return false;
  }
  input_.resize(kInputChunk);
  return true;
}

void EntryCursor::BeginAtStart() {
  if (!Begin()) return;
  // zlib's own test of the two header bytes, for a stream inflated with a
  // window of at most 32 KiB and no preset dictionary.
  uint8_t header[2];
  const size_t got = ReadStored(0, header, sizeof header);
  if (ended()) return;
  const bool accepted = got == sizeof header && (header[0] * 256 + header[1]) % 31 == 0 &&
                        (header[0] & 0x0F) == Z_DEFLATED && (header[0] >> 4) + 8 <= 15 &&
                        (header[1] & 0x20) == 0;
  if (!accepted) {
    end_ = CursorEnd::kBroken;
    return;
  }
  read_ = sizeof header;
}

void EntryCursor::BeginAt(const Checkpoint& checkpoint) {
  if (!Begin()) return;
  read_ = checkpoint.input;
  produced_ = checkpoint.output;
  checksum_ = checkpoint.checksum;
  if (checkpoint.bits != 0) {
    uint8_t byte = 0;
    if (ReadStored(checkpoint.input - 1, &byte, 1) != 1) {
      if (!ended()) end_ = CursorEnd::kBroken;
      return;
    }
    inflatePrime(&stream_->z, checkpoint.bits, byte >> (8 - checkpoint.bits));
  }
  if (!checkpoint.window.empty()) {
    inflateSetDictionary(&stream_->z, checkpoint.window.data(),
                         static_cast<uInt>(checkpoint.window.size()));
  }
}

size_t EntryCursor::ReadStored(uint64_t at, uint8_t* out, size_t count) {
  if (at >= stored_) return 0;
  const size_t wanted = static_cast<size_t>(std::min<uint64_t>(count, stored_ - at));
  const size_t got = archive_.ReadAt(offset_ + at, out, wanted);
  // The stored bytes end at the archive's end: a shorter read is a failure.
  if (got < wanted) end_ = CursorEnd::kCannotRead;
  return got;
}

void EntryCursor::Refill() {
  z_stream& z = stream_->z;
  const size_t got = ReadStored(read_, input_.data(), input_.size());
  read_ += got;
  z.next_in = input_.data();
  z.avail_in = static_cast<uInt>(got);
}

size_t EntryCursor::Next(uint8_t* out, size_t capacity) {
  at_block_end_ = false;
  if (ended()) return 0;
  z_stream& z = stream_->z;
  for (;;) {
    if (z.avail_in == 0 && read_ < stored_) {
      Refill();
      if (ended()) return 0;
    }
    // With no room left inflate is still called: the stream may end (block
    // end, checksum) without giving another byte.
    const uint64_t left = room_ - produced_;
    const uInt space =
        static_cast<uInt>(std::min<uint64_t>(left, std::min(capacity, kLargestPiece)));
    z.next_out = out;
    z.avail_out = space;
    const int result = inflate(&z, Z_BLOCK);
    const size_t made = space - z.avail_out;
    checksum_ = codec::Adler32(checksum_, out, made);
    produced_ += made;
    if (result == Z_OK) {
      // Bit 7: stopped at a block's end; bit 6: that block was the last.
      if ((z.data_type & 128) != 0 && (z.data_type & 64) == 0) {
        at_block_end_ = true;
        return made;
      }
      if (made != 0) return made;
      continue;
    }
    // No progress only for want of input: fetch more.
    if (result == Z_BUF_ERROR && z.avail_in == 0 && read_ < stored_) continue;
    FinishStream(result);
    return made;
  }
}

void EntryCursor::ReadToEnd() {
  uint8_t unused = 0;
  while (!ended()) (void)Next(&unused, 0);
}

void EntryCursor::FinishStream(int result) {
  if (result == Z_STREAM_END) {
    CheckTrailer();
  } else if (result == Z_MEM_ERROR) {
    end_ = CursorEnd::kOutOfMemory;
  } else {
    // Z_BUF_ERROR: cut off, or no room for more; Z_DATA_ERROR: damaged.
    end_ = CursorEnd::kBroken;
  }
}

void EntryCursor::CheckTrailer() {
  // The raw inflater stops at the byte after the deflate data: the four
  // bytes there are the Adler-32 of the whole entry, most significant first.
  z_stream& z = stream_->z;
  uint8_t trailer[4];
  size_t have = std::min<size_t>(z.avail_in, sizeof trailer);
  std::memcpy(trailer, z.next_in, have);
  if (have < sizeof trailer) {
    have += ReadStored(read_, trailer + have, sizeof trailer - have);
    if (ended()) return;
  }
  const uint32_t expected = (uint32_t{trailer[0]} << 24) | (uint32_t{trailer[1]} << 16) |
                            (uint32_t{trailer[2]} << 8) | trailer[3];
  end_ = have == sizeof trailer && expected == checksum_ ? CursorEnd::kClean : CursorEnd::kBroken;
}

bool EntryCursor::TakeCheckpoint(Checkpoint& checkpoint) const {
  z_stream& z = stream_->z;
  uInt length = 0;
  if (inflateGetDictionary(&z, nullptr, &length) != Z_OK) return false;
  checkpoint.window.resize(length);
  if (length != 0 && inflateGetDictionary(&z, checkpoint.window.data(), &length) != Z_OK) {
    return false;
  }
  checkpoint.output = produced_;
  checkpoint.input = read_ - z.avail_in;
  checkpoint.bits = z.data_type & 7;
  checkpoint.checksum = checksum_;
  return true;
}

}  // namespace codec
