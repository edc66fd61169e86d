#include "codec/isal_inflater.h"

#include <isa-l/igzip_lib.h>

#include <new>

#include "codec/deflate_block_header.h"

namespace codec {

namespace {

constexpr int kZlibHeaderSize = 2;
constexpr int kAdlerSize = 4;
// Each block costs a fresh start and a 32 KiB dictionary (a few µs), which
// a stream of empty blocks, 10 bits each, would turn into hundreds of
// times zlib's time. Past a few, blocks are allowed by the input read:
// beyond that zlib inflates the stream, at its own speed.
constexpr uint64_t kFreeBlocks = 64;
constexpr uint64_t kInputPerBlock = 512;

}  // namespace

IsalInflater::IsalInflater() : state_(new (std::nothrow) inflate_state) {
  if (state_ != nullptr) isal_inflate_init(state_);
}

IsalInflater::~IsalInflater() { delete state_; }

IsalInflater::Result IsalInflater::Inflate(InflateIo& io) {
  inflate_state& state = *state_;
  uint8_t* next = nullptr;
  uint32_t avail = 0;
  input_read_ = 0;
  Refill(io, next, avail, kZlibHeaderSize + kLongestBlockHeader);
  if (avail < kZlibHeaderSize || !ZlibTakesHeader(next[0], next[1])) return Result::kNotClean;
  next += kZlibHeaderSize;
  avail -= kZlibHeaderSize;

  // The stream's unread bits: first those ISA-L took into its bit buffer,
  // then the bytes at `next`.
  uint64_t bits = 0;
  int bit_count = 0;
  for (uint64_t blocks = 0;; ++blocks) {
    Refill(io, next, avail, kLongestBlockHeader);
    if (blocks >= kFreeBlocks + input_read_ / kInputPerBlock) return Result::kNotClean;
    const BlockHeader header = CheckBlockHeader(bits, bit_count, next, avail);
    if (!header.accepted) return Result::kNotClean;

    isal_inflate_reset(&state);
    state.crc_flag = ISAL_DEFLATE;  // the zlib header and checksum are read here
    const uint8_t* history = nullptr;
    uint32_t history_size = 0;
    io.History(history, history_size);
    if (history_size != 0 &&
        isal_inflate_set_dict(&state, const_cast<uint8_t*>(history), history_size) != COMP_OK) {
      return Result::kNotClean;
    }
    if (bit_count == 0) {  // the final bit must be in the bit buffer to be set
      bits = *next++;
      --avail;
      bit_count = 8;
    }
    state.read_in = bits | 1;  // final: ISA-L stops at the block's end
    state.read_in_length = bit_count;
    state.next_in = next;
    state.avail_in = avail;

    const Result block = InflateBlock(io);
    if (block != Result::kClean) return block;
    // Bytes ISA-L kept aside for a symbol that spanned two inputs would be
    // lost by starting afresh: never seen at a block's end, but not ruled out.
    if (state.tmp_in_size != 0) return Result::kNotClean;
    bits = state.read_in;
    bit_count = state.read_in_length;
    next = state.next_in;
    avail = state.avail_in;
    if (header.final) break;
  }

  // The checksum follows in the next whole bytes, most significant first.
  bits >>= bit_count % 8;
  bit_count -= bit_count % 8;
  uint32_t stored = 0;
  int have = 0;
  for (; have < kAdlerSize && bit_count != 0; ++have, bits >>= 8, bit_count -= 8) {
    stored = (stored << 8) | static_cast<uint32_t>(bits & 0xFF);
  }
  Refill(io, next, avail, static_cast<size_t>(kAdlerSize - have));
  for (; have < kAdlerSize && avail != 0; ++have, --avail) stored = (stored << 8) | *next++;
  return have == kAdlerSize && stored == io.Adler() ? Result::kClean : Result::kNotClean;
}

void IsalInflater::Refill(InflateIo& io, uint8_t*& next, uint32_t& avail, size_t want) {
  const uint32_t before = avail;
  io.Refill(next, avail, want);
  input_read_ += avail - before;
}

IsalInflater::Result IsalInflater::InflateBlock(InflateIo& io) {
  inflate_state& state = *state_;
  for (;;) {
    uint8_t* out = nullptr;
    uint32_t space = 0;
    io.Space(out, space);
    state.next_out = out;
    state.avail_out = space;
    const uint32_t avail_before = state.avail_in;
    // After a fault nothing of the call is handed on: what was handed
    // before is all decoded from data zlib decodes alike.
    if (isal_inflate(&state) != ISAL_DECOMP_OK) return Result::kNotClean;
    const uint32_t made = space - state.avail_out;
    if (made != 0 && !io.Took(made)) return Result::kSinkFailed;
    if (state.block_state == ISAL_BLOCK_FINISH) return Result::kClean;
    const bool progress = made != 0 || state.avail_in != avail_before;
    if (state.avail_in == 0) {
      uint8_t* next = state.next_in;
      uint32_t avail = 0;
      Refill(io, next, avail, 1);
      state.next_in = next;
      state.avail_in = avail;
      if (avail != 0) continue;
    }
    // Nothing more to read and nothing done: the stream is cut off, or its
    // output goes past the room.
    if (!progress) return Result::kNotClean;
  }
}

}  // namespace codec
