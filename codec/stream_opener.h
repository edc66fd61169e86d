// Makes a complete raw deflate stream, whose last block is marked final,
// one that more deflate data may follow: the final mark is cleared, and an
// empty stored block ends the stream on a byte boundary, as zlib's sync
// flush leaves it. The last block is found the way zlib's own examples
// join streams: inflating with Z_BLOCK, which stops at every block.
#ifndef QUORVANE_CODEC_STREAM_OPENER_H_
#define QUORVANE_CODEC_STREAM_OPENER_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace codec {

class StreamOpener {
 public:
  // Never throws: without memory for zlib's state, ready() is false.
  StreamOpener();
  ~StreamOpener();
  StreamOpener(const StreamOpener&) = delete;
  StreamOpener& operator=(const StreamOpener&) = delete;

  bool ready() const { return inflater_ != nullptr; }
  // Opens the stream in the first `size` bytes of `stream`, which grows
  // as needed; `size` becomes the open stream's. False, with the stream as
  // it was, when those bytes are no complete raw deflate stream.
  bool LeaveOpen(std::vector<uint8_t>& stream, size_t& size);

 private:
  void* inflater_ = nullptr;      // zlib's z_stream, inflating raw deflate
  std::vector<uint8_t> scratch_;  // where the inflated bytes go, unread
};

}  // namespace codec

#endif  // QUORVANE_CODEC_STREAM_OPENER_H_
