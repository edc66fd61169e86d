// The zlib adapter: inflates one entry's stream in bounded pieces and hands
// the output on as it comes, stopping at `room` bytes. The bytes produced
// are exactly those that one inflate call over the whole stream into a
// buffer of `room` bytes would give, whatever the state of the stream:
// everything up to a fault, the first `room` bytes of a longer stream,
// nothing for a bad header.
#ifndef QUORVANE_CODEC_INFLATE_ENTRY_H_
#define QUORVANE_CODEC_INFLATE_ENTRY_H_

#include <cstdint>
#include <vector>

#include "codec/entry_data.h"
#include "codec/entry_sink.h"
#include "platform/fault.h"
#include "platform/outcome.h"

namespace codec {

enum class InflateEnd {
  kCleanEnd,     // the stream ended and its checksum matched
  kNoCleanEnd,   // cut off, damaged, or no room for more
  kSinkFailed,   // the sink refused bytes
  kOutOfMemory,  // zlib could not get its state; `fault_address` says where
  kGaveUp,       // a fast inflater's only: zlib must decide (see fast_inflate.h)
};

// `bytes`: those handed to the sink.
using InflateOutcome = platform::Outcome<InflateEnd>;

// `input_buffer` and `output_buffer` are working space of any non-zero size.
InflateOutcome InflateEntry(EntryData& input, uint64_t room, EntrySink& sink,
                            std::vector<uint8_t>& input_buffer,
                            std::vector<uint8_t>& output_buffer);

}  // namespace codec

#endif  // QUORVANE_CODEC_INFLATE_ENTRY_H_
