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

namespace codec {

struct InflateOutcome {
  uint64_t produced = 0;    // bytes handed to the sink
  bool stream_end = false;  // the stream ended and its checksum matched
  bool sink_failed = false;
  bool out_of_memory = false;  // zlib could not get its state
  const void* fault_address = nullptr;
};

// `input_buffer` and `output_buffer` are working space of any non-zero size.
InflateOutcome InflateEntry(EntryData& input, uint64_t room, EntrySink& sink,
                            std::vector<uint8_t>& input_buffer,
                            std::vector<uint8_t>& output_buffer);

}  // namespace codec

#endif  // QUORVANE_CODEC_INFLATE_ENTRY_H_
