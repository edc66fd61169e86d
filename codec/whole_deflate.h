// The fast path for files small enough to hold in memory: compresses a
// buffer held whole in memory into one zlib stream in one call.
#ifndef QUORVANE_CODEC_WHOLE_DEFLATE_H_
#define QUORVANE_CODEC_WHOLE_DEFLATE_H_

#include <cstddef>
#include <cstdint>

namespace codec {

class WholeDeflater {
 public:
  // `level`: 0 (stored blocks) to 9 (smallest), as zlib counts them.
  explicit WholeDeflater(int level);
  ~WholeDeflater();
  WholeDeflater(const WholeDeflater&) = delete;
  WholeDeflater& operator=(const WholeDeflater&) = delete;

  // False when the library could not get the memory it needs.
  bool ready() const { return state_ != nullptr; }
  // The room Deflate needs for `input_size` bytes, whatever they are.
  size_t Bound(size_t input_size) const;
  // Compresses `input` into one complete zlib stream in `output`, which has
  // room for Bound(input_size) bytes; returns the stream's size, 0 when it
  // failed.
  size_t Deflate(const uint8_t* input, size_t input_size, uint8_t* output, size_t room);

 private:
  void* state_ = nullptr;  // the library's own compressor
};

}  // namespace codec

#endif  // QUORVANE_CODEC_WHOLE_DEFLATE_H_
