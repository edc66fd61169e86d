// The fast path for entries small enough to hold in memory: inflates a
// zlib stream held whole in memory in one call. It claims success only for
// a stream that ends cleanly, checksum included, within the room given;
// for anything else the caller goes back to the streaming inflater, whose
// handling of damaged streams is the program's reference.
#ifndef QUORVANE_CODEC_WHOLE_INFLATE_H_
#define QUORVANE_CODEC_WHOLE_INFLATE_H_

#include <cstddef>
#include <cstdint>

namespace codec {

class WholeInflater {
 public:
  WholeInflater();
  ~WholeInflater();
  WholeInflater(const WholeInflater&) = delete;
  WholeInflater& operator=(const WholeInflater&) = delete;

  // True when `input` begins with a complete, undamaged zlib stream that
  // inflates to at most `room` bytes, now in `output`; `produced` is their
  // count. Bytes after the stream's end are ignored.
  bool Inflate(const uint8_t* input, size_t input_size, uint8_t* output, size_t room,
               size_t& produced);

 private:
  void* state_ = nullptr;  // the library's own decompressor
};

}  // namespace codec

#endif  // QUORVANE_CODEC_WHOLE_INFLATE_H_
