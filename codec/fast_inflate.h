// The fast streaming inflater: InflateEntry's contract, but allowed to give
// up. It reports a clean end only when zlib's one-call inflate gives the
// very same bytes and a clean end too; on anything else it gives up, and
// zlib decides what the entry gives, from its first byte (see
// InflateStreamed in worker_inflate.h). Where the build has ISA-L it
// inflates with ISA-L (see isal_inflater.h); elsewhere it is InflateEntry
// itself and never gives up.
#ifndef QUORVANE_CODEC_FAST_INFLATE_H_
#define QUORVANE_CODEC_FAST_INFLATE_H_

#include <cstdint>
#include <vector>

#include "codec/entry_data.h"
#include "codec/entry_sink.h"
#include "codec/inflate_entry.h"

namespace codec {

// One per thread, used entry after entry: its state (about 150 KiB with
// ISA-L) is taken once, when it is made.
class StreamInflater {
 public:
  // Never throws: without memory for its state it gives up on every entry.
  StreamInflater();
  ~StreamInflater();
  StreamInflater(const StreamInflater&) = delete;
  StreamInflater& operator=(const StreamInflater&) = delete;

  // Inflates the entry whose stored bytes `input` reads, handing at most
  // `room` bytes to `sink`. `input_buffer` and `output_buffer` are working
  // space of any non-zero size (ExtractBuffers' sizes suit it best).
  // As InflateEntry gives it, or kGaveUp: not a clean end, or not one the
  // inflater can vouch for, and zlib must decide, reading the entry again
  // from its start; the bytes handed before giving up (counted) count for
  // nothing.
  InflateOutcome Inflate(EntryData& input, uint64_t room, EntrySink& sink,
                         std::vector<uint8_t>& input_buffer, std::vector<uint8_t>& output_buffer);

 private:
  struct State;
  State* state_;
};

}  // namespace codec

#endif  // QUORVANE_CODEC_FAST_INFLATE_H_
