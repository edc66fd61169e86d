#include "codec/inflate_entry.h"

#include <zlib.h>

#include <algorithm>

namespace codec {

namespace {

// Owns one z_stream for one entry; inflateEnd runs whatever happens.
class ZStream {
 public:
  ZStream() = default;
  ~ZStream() {
    if (initialised_) inflateEnd(&stream_);
  }
  ZStream(const ZStream&) = delete;
  ZStream& operator=(const ZStream&) = delete;

  // zlib format, 15-bit window: raw deflate and gzip data are refused.
  int Init() {
    const int result = inflateInit(&stream_);
    initialised_ = result == Z_OK;
    return result;
  }
  z_stream& get() { return stream_; }

 private:
  z_stream stream_{};
  bool initialised_ = false;
};

}  // namespace

InflateOutcome InflateEntry(EntryData& input, uint64_t room, EntrySink& sink,
                            std::vector<uint8_t>& input_buffer,
                            std::vector<uint8_t>& output_buffer) {
  InflateOutcome outcome{InflateEnd::kNoCleanEnd};
  ZStream zstream;
  if (zstream.Init() == Z_MEM_ERROR) {
    outcome.end = InflateEnd::kOutOfMemory;
    outcome.fault_address = platform::CallSiteAddress();
    return outcome;
  }
  z_stream& stream = zstream.get();
  bool input_done = false;
  for (;;) {
    if (stream.avail_in == 0 && !input_done) {
      const size_t got = input.Next(input_buffer.data(), input_buffer.size());
      input_done = got == 0;
      stream.next_in = input_buffer.data();
      stream.avail_in = static_cast<uInt>(got);
    }
    // With no room left inflate is still called: the stream may end (block
    // end, checksum) without producing another byte.
    const uint64_t left = room - outcome.bytes;
    const uInt space = static_cast<uInt>(std::min<uint64_t>(left, output_buffer.size()));
    stream.next_out = output_buffer.data();
    stream.avail_out = space;
    const int result = inflate(&stream, Z_NO_FLUSH);
    const uInt made = space - stream.avail_out;
    if (made != 0) {
      if (!sink.Write(output_buffer.data(), made)) {
        outcome.end = InflateEnd::kSinkFailed;
        return outcome;
      }
      outcome.bytes += made;
    }
    if (result == Z_OK) continue;
    if (result == Z_STREAM_END) {
      outcome.end = InflateEnd::kCleanEnd;
    } else if (result == Z_BUF_ERROR && stream.avail_in == 0 && !input_done) {
      continue;  // no progress only for want of input: fetch more
    } else if (result == Z_MEM_ERROR) {
      outcome.end = InflateEnd::kOutOfMemory;
      outcome.fault_address = platform::CallSiteAddress();
    }
    // Z_BUF_ERROR otherwise: cut off, or no room for more; Z_DATA_ERROR,
    // Z_NEED_DICT, Z_STREAM_ERROR: the stream is damaged.
    return outcome;
  }
}

}  // namespace codec
