// Inflates a zlib stream with ISA-L, but claims a clean end only when zlib's
// one-call inflate would give the very same bytes and a clean end too.
//
// ISA-L is stricter than zlib inside a block (it refuses the literal/length
// codes 286 and 287, the distance codes 30 and 31, and distances reaching
// before the output), but it decodes blocks whose Huffman codes are
// incomplete, which zlib refuses at their header, and it takes a window
// size over 32 KiB in the zlib header. So the zlib header and every block's
// header are read here first, by zlib's rules (deflate_block_header.h), and
// ISA-L decodes one block at a time: each block is handed to ISA-L with its
// final bit set, which makes ISA-L stop at its end, where the unread bits
// are still in its bit buffer; the next header is checked there, and ISA-L
// starts afresh on the next block, with the last 32 KiB of output as its
// dictionary. The Adler-32 checksum is checked here too. A stream of more
// blocks than its size warrants (at most 64, then one per 512 bytes read)
// is left to zlib, for which tiny blocks cost next to nothing.
#ifndef QUORVANE_CODEC_ISAL_INFLATER_H_
#define QUORVANE_CODEC_ISAL_INFLATER_H_

#include <cstddef>
#include <cstdint>

struct inflate_state;

namespace codec {

// Where the inflater's input comes from and its output goes.
class InflateIo {
 public:
  virtual ~InflateIo() = default;
  // Puts the `avail` unread bytes at `next` wherever suits and reads more
  // after them, until at least `want` are there or the input has no more.
  virtual void Refill(uint8_t*& next, uint32_t& avail, size_t want) = 0;
  // Where the next inflated bytes go and how many may (0: no room left).
  virtual void Space(uint8_t*& next, uint32_t& count) = 0;
  // `count` bytes were put at the last space given; false when they could
  // not be taken.
  virtual bool Took(uint32_t count) = 0;
  // The last bytes inflated, at most 32 KiB: what the next block may copy
  // from.
  virtual void History(const uint8_t*& data, uint32_t& size) = 0;
  // The Adler-32 checksum of all the bytes inflated.
  virtual uint32_t Adler() = 0;
};

class IsalInflater {
 public:
  enum class Result {
    kClean,       // ended cleanly, as zlib's one call would
    kNotClean,    // anything else: zlib must decide
    kSinkFailed,  // Took returned false
  };

  // Never throws: without memory for ISA-L's state, ready() is false.
  IsalInflater();
  ~IsalInflater();
  IsalInflater(const IsalInflater&) = delete;
  IsalInflater& operator=(const IsalInflater&) = delete;

  bool ready() const { return state_ != nullptr; }
  // Inflates one stream; needs ready().
  Result Inflate(InflateIo& io);

 private:
  Result InflateBlock(InflateIo& io);
  // io.Refill, counting the bytes read.
  void Refill(InflateIo& io, uint8_t*& next, uint32_t& avail, size_t want);

  inflate_state* state_;
  uint64_t input_read_ = 0;
};

}  // namespace codec

#endif  // QUORVANE_CODEC_ISAL_INFLATER_H_
